// finora-pdfpage: the PDF plug-in's page helper. The PDF engine runs only here, in a process of its
// own under limits the kernel enforces, so that whatever a PDF makes the engine allocate or compute
// touches nothing of the program that asked. It reads questions from its standard input and writes
// the answers to its standard output (pdfpagequestion.h), a page's pixels in a memory file sent over
// the socket the plug-in gave it; before each question it sets the memory
// it may take beyond what it held at its start (RLIMIT_DATA: the data segment, which counts every
// private writable mapping; an address-space limit would not suit the sanitizer build, which
// reserves terabytes at its start) and its CPU time. Beyond either limit the kernel refuses the
// memory or ends the process; the plug-in ends it after the question's deadline. A page is answered
// as drawn only when the helper was refused no memory while it drew it (allocationwatch.h): the
// engine leaves out what it could not decode. The limits bound what a PDF makes the engine take;
// they are soft limits the helper sets itself, no sandbox. The helper ends when its caller does.
#include "allocationwatch.h"
#include "helperchannel.h"
#include "pdfpagequestion.h"
#include "pdfpictures.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSizeF>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer keeps memory freed in quarantine (256 MiB by default) to catch its use after
// free: within its bound of memory a helper that draws page after page keeps a small one.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "quarantine_size_mb=16";
}
#endif

namespace {

// A figure of /proc/self/status in bytes, such as "VmData" (the data segment, every private writable
// mapping) or "RssAnon" (the private memory in use); -1 unknown.
qint64 statusBytes(const QByteArray& key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = key + ':';
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith(prefix)) {
            bool ok = false;
            const qint64 kilobytes = line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? kilobytes * 1024 : -1;
        }
    }
    return -1;
}

qint64 cpuSecondsUsed()
{
    rusage usage {};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return -1;
    return qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec + 1;
}

// The soft limits for one question: memory beyond what the process held at its start, CPU seconds
// beyond those used so far. The hard limits stay, so that the next question may raise them again.
bool applyLimits(qint64 startData, qint64 memory, qint64 cpuSeconds)
{
    const qint64 used = cpuSecondsUsed();
    if (startData < 0 || used < 0 || memory <= 0 || cpuSeconds <= 0)
        return false;
    rlimit data {};
    rlimit cpu {};
    if (getrlimit(RLIMIT_DATA, &data) != 0 || getrlimit(RLIMIT_CPU, &cpu) != 0)
        return false;
    data.rlim_cur = rlim_t(startData + memory);
    cpu.rlim_cur = rlim_t(used + cpuSeconds);
    if (data.rlim_max != RLIM_INFINITY && data.rlim_cur > data.rlim_max)
        data.rlim_cur = data.rlim_max;
    if (cpu.rlim_max != RLIM_INFINITY && cpu.rlim_cur > cpu.rlim_max)
        cpu.rlim_cur = cpu.rlim_max;
    return setrlimit(RLIMIT_DATA, &data) == 0 && setrlimit(RLIMIT_CPU, &cpu) == 0;
}

using HelperChannel::answer;
using HelperChannel::readFrame;

// Pages without a background are transparent; paper is white. The page (ARGB32, premultiplied or
// not) blended onto white into pixels (RGB32, bytesPerLine each line), in one pass. Most pixels are
// opaque (a scan, print) or empty (the paper around print).
void onWhitePaper(const QImage& page, uchar* pixels, qsizetype bytesPerLine)
{
    const int width = page.width();
    const bool premultiplied = page.format() == QImage::Format_ARGB32_Premultiplied;
    for (int y = 0; y < page.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(pixels + y * bytesPerLine);
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = from[x];
            const uint alpha = pixel >> 24;
            if (alpha == 255) {
                to[x] = pixel;
            } else if (alpha == 0) {
                to[x] = 0xffffffffU;
            } else if (premultiplied) {
                // Each channel is at most alpha: adding the paper carries into no other channel.
                to[x] = (pixel + (255 - alpha) * 0x010101U) | 0xff000000U;
            } else {
                const uint paper = 255 * (255 - alpha) + 127;
                to[x] = qRgb(int((qRed(pixel) * alpha + paper) / 255), int((qGreen(pixel) * alpha + paper) / 255),
                    int((qBlue(pixel) * alpha + paper) / 255));
            }
        }
    }
}

// Blended in place.
void onWhitePaper(QImage& page)
{
    if (page.format() != QImage::Format_ARGB32_Premultiplied)
        page.convertTo(QImage::Format_ARGB32_Premultiplied);
    const int width = page.width();
    for (int y = 0; y < page.height(); ++y) {
        auto* pixels = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = pixels[x];
            const int paper = 255 - qAlpha(pixel);
            if (paper != 0)
                pixels[x] = qRgb(qRed(pixel) + paper, qGreen(pixel) + paper, qBlue(pixel) + paper);
        }
    }
    page.reinterpretAsFormat(QImage::Format_RGB32);
}

// Whether the engine draws a JBIG2 region coded with MMR. Asked once, of an 8 x 8 black square: the
// page's information and one immediate generic region over it, its MMR data as Group 4 codes the
// square. An engine that composes nothing of such a region leaves its picture white without a word,
// so the pages that draw one are told instead (PdfPictures::Page::Reading::Undrawn).
bool engineDrawsMmrRegions()
{
    static const bool drawn = [] {
        static const char segments[] = "\0\0\0\0\x30\0\x01\0\0\0\x13"
                                       "\0\0\0\x08\0\0\0\x08\0\0\0\0\0\0\0\0\0\0\0"
                                       "\0\0\0\x01\x26\0\x01\0\0\0\x19"
                                       "\0\0\0\x08\0\0\0\x08\0\0\0\0\0\0\0\0\0\x01"
                                       "\x26\xA2\xFF\xFE\0\x20\x02";
        const QByteArray data(segments, sizeof segments - 1);
        const QByteArray content = "q 8 0 0 8 0 0 cm /I Do Q";
        QByteArray pdf = "%PDF-1.5\n";
        QList<qsizetype> offsets;
        const auto object = [&pdf, &offsets](const QByteArray& body) {
            offsets.append(pdf.size());
            pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
        };
        object("<< /Type /Catalog /Pages 2 0 R >>");
        object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 8 8] /Resources << /XObject << /I 4 0 R >> >> "
               "/Contents 5 0 R >>");
        object("<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 1 "
               "/Filter /JBIG2Decode /Length "
            + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream");
        object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream");
        const qsizetype table = pdf.size();
        pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
        for (const qsizetype offset : std::as_const(offsets))
            pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
            + QByteArray::number(table) + "\n%%EOF\n";
        QPdfDocument document;
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::ReadOnly);
        document.load(&buffer);
        const QImage square = document.render(0, QSize(8, 8));
        const QRgb middle = square.isNull() ? 0 : square.pixel(4, 4);
        return qAlpha(middle) > 128 && qGray(middle) < 128;
    }();
    return drawn;
}

// Allocations from this size are mapped on their own and go back to the system when freed; the heap
// gives its room back beyond trimThreshold at its top.
constexpr qint64 mmapThreshold = 256 * 1024;
constexpr qint64 trimThreshold = 1024 * 1024;
// The heap's largest allocation (glibc's highest mapping threshold): a page's room is below it.
constexpr qint64 roomThreshold = 32 * 1024 * 1024;
// Beyond the page's pixels, for the few small allocations the engine may cut from the room.
constexpr qint64 roomSlackBytes = 512 * 1024;

class Helper
{
public:
    Helper(qint64 startData, int pixelSocket)
        : m_startData(startData)
        , m_pixelSocket(pixelSocket)
    { }
    ~Helper()
    {
        forgetPageFiles();
        std::free(m_room);
        for (void* piece : m_heldFree)
            std::free(piece);
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    // Answers questions until the plug-in closes the input; the exit code.
    int run()
    {
        QByteArray question;
        // A question is read under the limits of the one before (the plug-in sets a waiting helper's
        // limits with a first question): memory refused meanwhile counts too.
        AllocationWatch::beginQuestion();
        while (readFrame(question)) {
            QDataStream in(question);
            PdfPageQuestion::Head head;
            in >> head;
            m_memory = head.memoryBytes;
            if (!applyLimits(m_startData, head.memoryBytes, head.cpuSeconds))
                return PdfPageQuestion::limitsNotSet;
            const bool answered = handle(head.kind, question, in);
            // Refused memory, the engine may keep what it made of the PDF in a state it would not
            // otherwise be in: the helper ends, as the sanitizer build's does, and the next question
            // goes to a new one.
            if (AllocationWatch::refused())
                return PdfPageQuestion::allocationRefused;
            if (!answered)
                return 1;
            question.clear();
            question.squeeze();
            AllocationWatch::beginQuestion();
        }
        AllocationWatch::endQuestion();
        return 0;
    }

private:
    // Answers the question, each kind by its own function. An answer other than a page's made while
    // memory was refused is not given: what the engine found may be incomplete, and the helper ends
    // (run()).
    bool handle(PdfPageQuestion::Kind kind, const QByteArray& question, QDataStream& in)
    {
        switch (kind) {
        case PdfPageQuestion::Kind::Load:
            return answerLoad(question, in);
        case PdfPageQuestion::Kind::Render:
            return answerRender(in);
        case PdfPageQuestion::Kind::FindExpression:
            return answerFindExpression(in);
        case PdfPageQuestion::Kind::FindText:
            return answerFindText(in);
        case PdfPageQuestion::Kind::FindWords:
            return answerFindWords();
        case PdfPageQuestion::Kind::Close:
            return answerClose(in);
        case PdfPageQuestion::Kind::Pictures:
            return answerPictures(in);
        }
        return false;
    }

    // Sends an answer that is not a page: none where memory was refused (run() then ends the helper).
    static bool reply(const QByteArray& body) { return AllocationWatch::refused() || answer(body); }

    // Loads the PDF whose bytes are the rest of the question, read where they lie: answered by whether
    // the engine loaded it and every page's size.
    bool answerLoad(const QByteArray& question, QDataStream& in)
    {
        qint64 length = -1;
        in >> length;
        const qint64 offset = in.device()->pos();
        if (in.status() == QDataStream::Ok && length >= 0 && length == question.size() - offset) {
            load(question, offset, length);
        } else {
            forgetDocument();
            forgetReadings();
        }
        QList<QSizeF> sizes;
        if (m_loaded)
            for (int page = 0; page < m_document->pageCount(); ++page)
                sizes.append(m_document->pagePointSize(page));
        QByteArray body;
        QDataStream out(&body, QIODevice::WriteOnly);
        out << m_loaded << sizes;
        return reply(body);
    }

    // Draws a page at the size asked where what it is drawn from is known and the engine draws it
    // whole; else answers why not.
    bool answerRender(QDataStream& in)
    {
        qint32 page = 0;
        QSize size;
        in >> page >> size;
        QByteArray body;
        QDataStream out(&body, QIODevice::WriteOnly);
        if (!m_loaded || page < 0 || page >= m_document->pageCount() || size.isEmpty()) {
            out << false << qint32(PdfPictures::Page::Reading::Read);
            return reply(body);
        }
        const PdfPictures::Page::Reading refused = pictureRefusal(page);
        if (refused != PdfPictures::Page::Reading::Read) {
            out << false << qint32(refused);
            return answer(body);
        }
        const bool lent = lendRoom(size);
        const bool answered = answerPage(page, size, body, out);
        if (lent)
            holdRoom();
        return answered;
    }

    // Every match of a regular expression in the text of every page.
    bool answerFindExpression(QDataStream& in)
    {
        QRegularExpression expression;
        in >> expression;
        QStringList result;
        for (int page = 0; m_loaded && expression.isValid() && page < m_document->pageCount(); ++page) {
            auto matches = expression.globalMatch(m_document->getAllText(page).text());
            while (matches.hasNext()) {
                const QString found = matches.next().captured(0);
                if (!found.isEmpty())
                    result.append(found);
            }
        }
        QByteArray body;
        QDataStream out(&body, QIODevice::WriteOnly);
        out << result;
        return reply(body);
    }

    // Every text equal to the text asked (case ignored), with the rectangle of its first occurrence.
    bool answerFindText(QDataStream& in)
    {
        QString text;
        in >> text;
        QVariantMap result;
        for (int page = 0; m_loaded && !text.isEmpty() && page < m_document->pageCount(); ++page) {
            const QString pageText = m_document->getAllText(page).text();
            qsizetype index = pageText.indexOf(text, 0, Qt::CaseInsensitive);
            while (index >= 0) {
                const QString found = pageText.mid(index, text.size());
                if (!result.contains(found))
                    result.insert(
                        found, m_document->getSelectionAtIndex(page, int(index), int(text.size())).boundingRectangle());
                index = pageText.indexOf(text, index + text.size(), Qt::CaseInsensitive);
            }
        }
        QByteArray body;
        QDataStream out(&body, QIODevice::WriteOnly);
        out << result;
        return reply(body);
    }

    // Every word of every page with its rectangle.
    bool answerFindWords()
    {
        static const QRegularExpression word(QStringLiteral("\\S+"));
        QVariantList result;
        for (int page = 0; m_loaded && page < m_document->pageCount(); ++page) {
            const QString pageText = m_document->getAllText(page).text();
            auto matches = word.globalMatch(pageText);
            while (matches.hasNext()) {
                const auto match = matches.next();
                const QPdfSelection selection
                    = m_document->getSelectionAtIndex(page, int(match.capturedStart()), int(match.capturedLength()));
                result.append(match.captured(0));
                result.append(selection.boundingRectangle().toRect());
            }
        }
        QByteArray body;
        QDataStream out(&body, QIODevice::WriteOnly);
        out << result;
        return reply(body);
    }

    // Readies the helper to wait for its next reader, with its PDF kept or let go as asked: answered by
    // the private memory it then has in use.
    bool answerClose(QDataStream& in)
    {
        bool keep = false;
        in >> keep;
        if (!keep || in.status() != QDataStream::Ok)
            forgetDocument();
        // A helper that waits keeps no file and no room of the pages it drew, and gives the system back
        // the pages of its heap left free (what qpdf parsed of the PDF for the readings): what it keeps,
        // the PDF and what its pages were read to be drawn from, is what it then has in use.
        forgetPageFiles();
        emptyRoom();
        malloc_trim(0);
        const qint64 held = statusBytes("RssAnon");
        QByteArray body;
        QDataStream out(&body, QIODevice::WriteOnly);
        out << (held < 0 ? std::numeric_limits<qint64>::max() : held);
        return reply(body);
    }

    // What the pages asked are drawn from. A page read before by this helper (for an earlier question,
    // or on its own before it was drawn) is answered as it was read; the others are read together,
    // within the question's time, and each one the reading finished is kept as read.
    bool answerPictures(QDataStream& in)
    {
        qint32 first = 0;
        qint32 count = 0;
        qint32 milliseconds = 0;
        in >> first >> count >> milliseconds;
        QByteArray body;
        QDataStream out(&body, QIODevice::WriteOnly);
        const bool asked = in.status() == QDataStream::Ok && first >= 0 && count >= 0 && milliseconds >= 0;
        if (!m_loaded || !asked || count > m_document->pageCount() - first) {
            PdfPictures::writeAnswer(out, {});
            return reply(body);
        }
        QSet<int> known;
        for (int page = first; page < first + count; ++page)
            if (m_pagesRead.contains(page))
                known.insert(page);
        QList<PdfPictures::PageRead> read;
        if (known.size() < count)
            read = PdfPictures::Document(m_bytes, m_document->pageCount())
                       .read(first, count, std::chrono::milliseconds(milliseconds), engineDrawsMmrRegions(),
                           PdfPictures::largestPageObjects, m_memo, known);
        QList<PdfPictures::Page> pages;
        for (int index = 0; index < count; ++index) {
            const int page = first + index;
            const auto kept = m_pagesRead.constFind(page);
            if (kept != m_pagesRead.cend()) {
                pages.append(kept->page);
                continue;
            }
            const PdfPictures::PageRead& found = read.at(index);
            pages.append(found.page);
            // A page whose reading did not come to what may be any picture is read on its own before it
            // is drawn.
            if (!found.restUnknown && !AllocationWatch::refused())
                m_pagesRead.insert(page, found);
        }
        PdfPictures::writeAnswer(out, pages);
        return reply(body);
    }

    // Why the page must not be drawn (Read where it may): the engine may draw one of its pictures as
    // nothing without a word. A page no reading of this helper finished yet (the reading of all pages
    // ran out of its time, the objects it takes or its memory, or none was asked) is read on its own,
    // once: within the time of one page and as many objects as that time reads, what was read whole
    // before taken as read; that reading is kept for every later drawing of the page. Refused: a page
    // holding a picture coded as the engine draws nothing of, of a size that cannot be read, or a JBIG2
    // picture beyond the question's memory (which the decoder leaves out without a word), and a page
    // not read whole that holds, or may hold, a picture the engine may draw as nothing.
    PdfPictures::Page::Reading pictureRefusal(int page)
    {
        using Reading = PdfPictures::Page::Reading;
        auto known = m_pagesRead.constFind(page);
        if (known == m_pagesRead.cend()) {
            // What qpdf holds of the PDF goes before the page is drawn.
            const PdfPictures::PageRead alone
                = PdfPictures::Document(m_bytes, m_document->pageCount())
                      .read(page, 1, PdfPictures::pageReadingTime, engineDrawsMmrRegions(),
                          std::numeric_limits<qint64>::max(), m_memo)
                      .value(0);
            // qpdf takes an object it was refused memory for as one it could not read: what it read
            // then is not the page's (and the helper ends after this question).
            if (AllocationWatch::refused())
                return alone.page.reading == Reading::Read ? Reading::Overlong : alone.page.reading;
            known = m_pagesRead.insert(page, alone);
        }
        const PdfPictures::PageRead& read = *known;
        const Reading reading = read.page.reading;
        // Still not read whole on its own: nothing is known of the rest.
        if (read.restUnknown)
            return reading == Reading::Read ? Reading::Overlong : reading;
        if (reading == Reading::Damaged || reading == Reading::Hidden || reading == Reading::Undrawn)
            return reading;
        if (!read.finished && read.mayDrawNothing)
            return Reading::Overlong;
        if (read.jbigTwoBytes > m_memory)
            return Reading::Overlong;
        return Reading::Read;
    }

    // Draws the page and answers with it.
    bool answerPage(int page, QSize size, QByteArray& body, QDataStream& out)
    {
        QImage image = m_document->render(page, size);
        // A page is drawn whole or not at all: where the engine was refused memory while it drew, it
        // left out what it could not decode.
        if (!image.isNull() && image.format() != QImage::Format_ARGB32_Premultiplied
            && image.format() != QImage::Format_ARGB32)
            image.convertTo(QImage::Format_ARGB32_Premultiplied);
        if (image.isNull() || AllocationWatch::refused() || image.size() != size
            || (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_ARGB32)) {
            out << false << qint32(PdfPictures::Page::Reading::Read);
            return answer(body);
        }
        // The pixels go to the plug-in in shared memory where it gave a socket for them, else
        // through the pipe.
        const qint32 bytesPerLine = qint32(image.width()) * 4;
        if (m_pixelSocket >= 0 && sendShared(image, bytesPerLine)) {
            out << true << image.size() << bytesPerLine << true;
            return answer(body);
        }
        onWhitePaper(image);
        out << true << image.size() << qint32(image.bytesPerLine()) << false;
        const QByteArray pixels
            = QByteArray::fromRawData(reinterpret_cast<const char*>(image.constBits()), qsizetype(image.sizeInBytes()));
        return answer(body, pixels);
    }

    // The engine draws a page on a picture of its own, which the heap would give from fresh memory
    // each time (see main()): its first touch costs, page by page, about as much as the drawing.
    // So the helper holds a room for that picture (made at the first page whose question may take
    // it) and lends it to each page whose picture fits in it: freed just before the drawing, it is
    // what the heap gives the engine's picture, and it is taken back as soon as the page is sent.
    // Held between questions, the room is memory in use, which every question's limit counts; it
    // is lent only to a page whose question may take all the helper holds (the room included) and
    // the room besides, so that no question reaches further through it than its own memory. The
    // room is never given back to the heap (where it would be room that a later question could take
    // beyond its memory), and it is made once: a page it does not fit is drawn as before. Answers
    // whether the page is drawn in the room (holdRoom() takes it back then).
    bool lendRoom(QSize size)
    {
        const qint64 bytes = qint64(size.width()) * 4 * size.height() + roomSlackBytes;
        if (m_roomLost || bytes >= roomThreshold || (m_room && bytes > m_roomBytes))
            return false;
        const qint64 data = statusBytes("VmData");
        const qint64 room = m_room ? m_roomBytes : bytes;
        if (data < 0 || data - m_startData + room > m_memory)
            return false;
        // Pictures up to the room's size come from the heap while the page is drawn, and the heap
        // keeps the room while it is lent.
        mallopt(M_MMAP_THRESHOLD, int(roomThreshold));
        mallopt(M_TRIM_THRESHOLD, int(2 * roomThreshold));
        if (!m_room) {
            m_room = std::malloc(size_t(bytes));
            if (!m_room) {
                restoreThresholds();
                return false;
            }
            m_roomBytes = bytes;
        }
        std::free(m_room);
        return true;
    }

    // Mapping apart and giving back again as main() set it; the top of the heap beyond what it
    // keeps goes back at once.
    static void restoreThresholds()
    {
        mallopt(M_MMAP_THRESHOLD, int(mmapThreshold));
        mallopt(M_TRIM_THRESHOLD, int(trimThreshold));
        malloc_trim(size_t(trimThreshold));
    }

    // Takes the room back after the page lent it was sent and its picture freed: the picture's memory
    // is free again and comes back as the room.
    void holdRoom()
    {
        m_room = std::malloc(size_t(m_roomBytes));
        if (!m_room) {
            m_roomBytes = 0;
            m_roomLost = true;
        }
        restoreThresholds();
        holdFreeRoom();
    }

    // Where the heap has free room of a size it would otherwise map apart (something the engine kept
    // cut the room, so it came back elsewhere), that room is held too, in pieces, and no room is lent
    // any more: free, it would be room a later question could take beyond its memory.
    void holdFreeRoom()
    {
        for (;;) {
            const struct mallinfo2 before = mallinfo2();
            if (before.fordblks - before.keepcost < size_t(mmapThreshold))
                return;
            void* const piece = std::malloc(size_t(mmapThreshold - 4096));
            const struct mallinfo2 after = mallinfo2();
            // None is left where the piece came from the heap's top.
            if (!piece || after.arena != before.arena
                || after.fordblks - after.keepcost >= before.fordblks - before.keepcost) {
                std::free(piece);
                return;
            }
            m_heldFree.push_back(piece);
            m_roomLost = true;
        }
    }

    // The room's pages go back to the system; the room stays held (given back to the heap it would
    // be room a later question could take beyond its memory), so the next page drawn in it touches
    // fresh memory once.
    void emptyRoom() const
    {
        if (!m_room)
            return;
        const auto pageSize = quintptr(sysconf(_SC_PAGESIZE));
        const quintptr start = (quintptr(m_room) + pageSize - 1) & ~(pageSize - 1);
        const quintptr end = (quintptr(m_room) + quintptr(m_roomBytes)) & ~(pageSize - 1);
        if (end > start)
            madvise(reinterpret_cast<void*>(start), size_t(end - start), MADV_DONTNEED);
    }

    // A memory file of a page sent, kept mapped for a later page of its size.
    struct PageFile
    {
        int file = -1;
        uchar* mapped = nullptr;
        qint64 pixelBytes = 0;

        qint64 length() const { return pixelBytes + PdfPageQuestion::pageFileTrailerBytes; }
        std::atomic_ref<quint32> state() const
        {
            return std::atomic_ref<quint32>(*reinterpret_cast<quint32*>(mapped + pixelBytes));
        }
    };

    // The most page files kept: the page the reader holds and the one drawn ahead meanwhile.
    static constexpr size_t keptPageFiles = 2;

    static void forget(const PageFile& page)
    {
        munmap(page.mapped, size_t(page.length()));
        ::close(page.file);
    }

    void forgetPageFiles()
    {
        for (const PageFile& page : m_pageFiles)
            forget(page);
        m_pageFiles.clear();
    }

    // A memory file for pixelBytes of pixels, mapped: one sent before that the plug-in let go of,
    // else a new one (the oldest kept then goes: the plug-in's mapping keeps its memory while it
    // holds the page). Null where none can be made.
    const PageFile* pageFile(qint64 pixelBytes)
    {
        for (const PageFile& page : m_pageFiles) {
            if (page.pixelBytes == pixelBytes
                && page.state().load(std::memory_order_acquire) == PdfPageQuestion::pageFileFree) {
                page.state().store(0, std::memory_order_relaxed);
                return &page;
            }
        }
        PageFile page;
        page.pixelBytes = pixelBytes;
        page.file = memfd_create("finora-page", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        if (page.file < 0)
            return nullptr;
        void* mapped = MAP_FAILED;
        // Sealed at its length: the plug-in maps only a file that cannot be cut short under its mapping.
        if (ftruncate(page.file, off_t(page.length())) == 0
            && fcntl(page.file, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0)
            mapped = mmap(nullptr, size_t(page.length()), PROT_READ | PROT_WRITE, MAP_SHARED, page.file, 0);
        if (mapped == MAP_FAILED) {
            ::close(page.file);
            return nullptr;
        }
        page.mapped = static_cast<uchar*>(mapped);
        if (m_pageFiles.size() >= keptPageFiles) {
            forget(m_pageFiles.front());
            m_pageFiles.erase(m_pageFiles.begin());
        }
        m_pageFiles.push_back(page);
        return &m_pageFiles.back();
    }

    // Writes the page on white paper into a memory file and sends the file over the pixel socket; the
    // plug-in maps it. The memory is shared: it is the page the plug-in asked for and counted in its
    // ledger. The helper keeps the file (at most two) and writes a later page of the same size into
    // it once the plug-in let go of the page in it: the memory is then in use on both sides already,
    // while a new file's memory costs its first touch, page by page, on both.
    bool sendShared(const QImage& image, qint32 bytesPerLine)
    {
        const PageFile* page = pageFile(qint64(bytesPerLine) * image.height());
        if (!page)
            return false;
        onWhitePaper(image, page->mapped, bytesPerLine);
        return HelperChannel::sendPageFile(m_pixelSocket, page->file);
    }

    // Loads the length bytes of the question from offset.
    void load(const QByteArray& question, qint64 offset, qint64 length)
    {
        const QByteArray bytes = QByteArray::fromRawData(question.constData() + offset, qsizetype(length));
        // The same PDF as the one kept from the reader before: loaded already.
        if (m_document && bytes == m_bytes)
            return;
        forgetDocument();
        // What was read of the PDF let go before holds for the same bytes, told by their length and a
        // hash under this helper's own secret seed (the bytes themselves are not kept).
        const size_t fingerprint = qHash(bytes, m_seed);
        if (bytes.size() != m_readingsLength || fingerprint != m_readingsFingerprint) {
            forgetReadings();
            m_readingsLength = bytes.size();
            m_readingsFingerprint = fingerprint;
        }
        m_document = std::make_unique<QPdfDocument>();
        // The document reads from its device for as long as it is open, so the buffer belongs to it, and
        // the question holds the bytes it reads.
        auto* buffer = new QBuffer(m_document.get());
        m_question = question;
        m_bytes = QByteArray::fromRawData(m_question.constData() + offset, qsizetype(length));
        buffer->setData(m_bytes);
        buffer->open(QIODevice::ReadOnly);
        m_document->load(buffer);
        m_loaded = m_document->status() == QPdfDocument::Status::Ready && m_document->pageCount() > 0;
    }

    // Lets go of the PDF; what was read of its pages stays for a later load of the same bytes.
    void forgetDocument()
    {
        m_document.reset();
        m_bytes = QByteArray();
        m_question = QByteArray();
        m_loaded = false;
    }

    void forgetReadings()
    {
        m_pagesRead.clear();
        m_memo.clear();
        m_readingsLength = -1;
    }

    qint64 m_startData;
    // The memory of the question being answered.
    qint64 m_memory = 0;
    // The room lent to the engine's picture of a page (lendRoom()); null none.
    void* m_room = nullptr;
    qint64 m_roomBytes = 0;
    // Whether the room came back elsewhere once: it is no longer lent.
    bool m_roomLost = false;
    // Free room of the heap held (holdFreeRoom()).
    std::vector<void*> m_heldFree;
    // The socket over which pages go as memory files, -1 none.
    int m_pixelSocket;
    // The memory files of the pages sent last, oldest first.
    std::vector<PageFile> m_pageFiles;
    std::unique_ptr<QPdfDocument> m_document;
    // What the pages of the PDF loaded last are drawn from, as qpdf read them, by their index: each
    // page the reading of all pages finished (or read to its content's bound), and each page read on
    // its own, whatever that reading came to. No page is read again while the helper serves that PDF,
    // also where it let go of it in between (Close) and the same bytes come again.
    QHash<int, PdfPictures::PageRead> m_pagesRead;
    // What the readings of that PDF read whole of its objects.
    PdfPictures::Memo m_memo;
    // The bytes the readings are of: their length (-1 none) and their hash under m_seed.
    qsizetype m_readingsLength = -1;
    size_t m_readingsFingerprint = 0;
    const size_t m_seed = size_t(QRandomGenerator::system()->generate64());
    // The PDF's bytes, which the document reads, in the question that brought them.
    QByteArray m_question;
    QByteArray m_bytes;
    bool m_loaded = false;
};

// The helper ends with the program that asks it, also while it draws: when the caller's end of the
// question socket closes (the caller ended, or ended the helper), a thread of its own ends the process.
void* awaitCallersEnd(void*)
{
    for (;;) {
        pollfd watched { STDIN_FILENO, POLLRDHUP, 0 };
        const int ready = ::poll(&watched, 1, -1);
        if (ready > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)))
            _exit(0);
        if (ready < 0 && errno != EINTR)
            return nullptr;
    }
}

void watchCaller()
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t watcher {};
    pthread_create(&watcher, &attributes, awaitCallersEnd, nullptr);
    pthread_attr_destroy(&attributes);
}

} // namespace

int main(int argc, char** argv)
{
    // Pictures and pages, allocated whole, go back to the system when freed: the heap keeps no room
    // of an earlier page, which a later question would otherwise take beyond its limit, and a helper
    // that waits for its next reader holds little. The one exception is the room held for the
    // picture the engine draws a page on (Helper::lendRoom()).
    mallopt(M_MMAP_THRESHOLD, int(mmapThreshold));
    mallopt(M_TRIM_THRESHOLD, int(trimThreshold));
    // A page goes through the pipe in pieces of its size: fewer turns between the helper and the plug-in.
    fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1024 * 1024);
    // "--pixels <socket>": the socket the plug-in gave for pages in shared memory.
    int pixelSocket = -1;
    if (argc == 3 && std::strcmp(argv[1], "--pixels") == 0) {
        pixelSocket = std::atoi(argv[2]);
        int type = 0;
        socklen_t length = sizeof(type);
        if (pixelSocket < 3 || getsockopt(pixelSocket, SOL_SOCKET, SO_TYPE, &type, &length) != 0)
            pixelSocket = -1;
        else
            fcntl(pixelSocket, F_SETFD, FD_CLOEXEC);
    }
    AllocationWatch::install();
    watchCaller();
    QCoreApplication application(argc, argv);
    // Measured once the program is up: what the engine takes afterwards counts against the limits.
    const qint64 startData = statusBytes("VmData");
    Helper helper(startData, pixelSocket);
    const int code = helper.run();
    // A helper that was refused memory ends at once: what the engine holds is not taken apart.
    if (code == PdfPageQuestion::allocationRefused)
        ::_exit(code);
    return code;
}
