// A page helper that plays finora-pdfpage for the plug-in's tests, answering as the real one does
// except where the test asks otherwise. It reads how to answer, at every question, from the file the
// environment variable FINORA_FAKE_PAGE_HELPER names (one word):
//   sealed      a page of the size asked in a memory file sealed as the real helper seals it
//   unsealed    the same file without any seal
//   shrinkable  the same file sealed against growing, not against shrinking
//   short       a sealed file shorter than the page
//   stop        the process stops itself (SIGSTOP) instead of answering: it waits without computing
//   wide        a page of the size asked, sealed, whose lines are 200 times as long as its width asks
//   pictures    the pictures of the page asked told, then 128 MiB more
//   pages       the load of any PDF answered with ten million pages
//   manypages   the load answered with 100,000 pages, the most a load may tell; the pictures of every
//               page asked told, each page's answer as long as its bound lets it be (long filter names)
//   reading N   the pictures of every page told with the reading N (PdfPictures::Page::Reading)
//   drawing N   every page answered as not drawn, refused by the reading N (0: the engine could not)
//   ends        the helper ends without answering when it is to draw a page
//   computes    it computes when it is to draw a page until its CPU time (cut to about a second) is
//               used up
//   swells      it spends its CPU time (cut to about a second) when it is to draw a page in its own
//               minor page faults, faulting in memory it gives back at once: the system's work for
//               the page, as a page whose engine takes and gives back large buffers costs (a cost of
//               the page, not a busy computer)
// The load of any PDF is answered with one page of 200 x 200 points, where the mode says no other; the
// pictures of a page with a page read, without pictures.
#include "helper/helperchannel.h"
#include "pdfpagepictures.h"
#include "pdfpagequestion.h"

#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QList>
#include <QSize>
#include <QSizeF>

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QByteArray mode()
{
    QFile file(QFile::decodeName(qgetenv("FINORA_FAKE_PAGE_HELPER")));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("sealed");
}

// A white page in a memory file as the mode says, sent over the pixel socket (descriptor 3).
bool sendPage(const QByteArray& how, QSize size, qint32 bytesPerLine)
{
    const qint64 length = qint64(bytesPerLine) * size.height() + PdfPageQuestion::pageFileTrailerBytes;
    const int file = ::memfd_create("page", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (file < 0 || ::ftruncate(file, how == "short" ? length / 2 : length) != 0)
        return false;
    // White where a page of the size asked would be read (of a wide page: nothing is written).
    const qint64 white = how == "wide" ? 0 : length / 2;
    void* mapped = white > 0 ? ::mmap(nullptr, size_t(white), PROT_READ | PROT_WRITE, MAP_SHARED, file, 0) : MAP_FAILED;
    if (mapped != MAP_FAILED) {
        std::memset(mapped, 0xff, size_t(white));
        ::munmap(mapped, size_t(white));
    }
    if (how == "shrinkable")
        ::fcntl(file, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SEAL);
    else if (how != "unsealed")
        ::fcntl(file, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
    const bool sent = HelperChannel::sendPageFile(3, file);
    ::close(file);
    return sent;
}

// Cuts the CPU time left to about a second, as the real helper bounds a question, and uses it up: in its
// own computing, or in the system's work for it (its own minor page faults). The system ends the
// process (SIGXCPU).
[[noreturn]] void useUpProcessorTime(bool inTheSystem)
{
    rusage used {};
    ::getrusage(RUSAGE_SELF, &used);
    rlimit limit {};
    ::getrlimit(RLIMIT_CPU, &limit);
    // Its limit is in whole seconds: what is left is half a second to one and a half.
    const qint64 usedMilliseconds = (qint64(used.ru_utime.tv_sec) + used.ru_stime.tv_sec) * 1000
        + (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1000;
    limit.rlim_cur = rlim_t((usedMilliseconds + 500) / 1000 + 1);
    ::setrlimit(RLIMIT_CPU, &limit);
    volatile quint64 sum = 0;
    constexpr std::size_t chunk = 8 * 1024 * 1024;
    for (;;) {
        if (!inTheSystem) {
            sum = sum + 1;
            continue;
        }
        auto* memory = static_cast<volatile char*>(
            ::mmap(nullptr, chunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (memory == MAP_FAILED)
            continue;
        for (std::size_t offset = 0; offset < chunk; offset += 4096)
            memory[offset] = 1;
        ::munmap(const_cast<char*>(memory), chunk);
    }
}

} // namespace

int main()
{
    for (;;) {
        QByteArray question;
        if (!HelperChannel::readFrame(question))
            return 0;
        const QList<QByteArray> words = mode().split(' ');
        const QByteArray how = words.first();
        const qint32 reading = words.size() > 1 ? words.at(1).toInt() : 0;
        if (how == "stop")
            ::raise(SIGSTOP);
        QDataStream in(question);
        PdfPageQuestion::Head head;
        in >> head;
        QByteArray body;
        QDataStream out(&body, QIODevice::WriteOnly);
        switch (head.kind) {
        case PdfPageQuestion::Kind::Load:
            out << true
                << QList<QSizeF>(how == "pages" ? 10'000'000
                           : how == "manypages" ? qsizetype(PdfPageQuestion::largestPageCount)
                                                : 1,
                       QSizeF(200, 200));
            break;
        case PdfPageQuestion::Kind::Render: {
            qint32 page = 0;
            QSize pageSize;
            in >> page >> pageSize;
            if (how == "ends")
                return 1;
            if (how == "computes" || how == "swells")
                useUpProcessorTime(how == "swells");
            if (how == "drawing") {
                out << false << reading;
                break;
            }
            const qint32 bytesPerLine = pageSize.width() * 4 * (how == "wide" ? 200 : 1);
            if (!sendPage(how, pageSize, bytesPerLine))
                return 1;
            out << true << pageSize << bytesPerLine << true;
            break;
        }
        case PdfPageQuestion::Kind::Close:
            out << qint64(1024 * 1024);
            break;
        case PdfPageQuestion::Kind::Pictures: {
            qint32 first = 0;
            qint32 count = 0;
            in >> first >> count;
            PdfPictures::Page page;
            if (how == "reading")
                page.reading = PdfPictures::Page::Reading(reading);
            if (how == "manypages") {
                // Each of the three pictures 32 bytes and its filter's length, beside 12 of the page.
                PdfPictures::Picture picture;
                picture.size = QSize(16, 16);
                picture.filter = QByteArray((PdfPictures::largestPageAnswerBytes - 12) / 3 - 36, 'F');
                page.largest = page.largestWhole = picture;
                picture.mask = PdfPictures::Picture::Mask::Soft;
                page.largestMasked = picture;
            }
            PdfPictures::writeAnswer(out, QList<PdfPictures::Page>(count, page));
            if (how == "pictures")
                body.append(QByteArray(128 * 1024 * 1024, 'p'));
            break;
        }
        default:
            break;
        }
        if (!HelperChannel::answer(body))
            return 0;
    }
}
