// finora-pdfpage: the PDF plug-in's page helper. The PDF engine runs only here, in a process of its
// own under limits the kernel enforces, so that whatever a PDF makes the engine allocate or compute
// touches nothing of the program that asked. It reads questions from its standard input and writes
// the answers to its standard output (pdfpagequestion.h), a page's pixels in a memory file sent over
// the socket the plug-in gave it; before each question it sets the memory
// it may take beyond what it held at its start (RLIMIT_DATA: the data segment, which counts every
// private writable mapping; an address-space limit would not suit the sanitizer build, which
// reserves terabytes at its start) and its CPU time. Beyond either limit the kernel refuses the
// memory or ends the process; the plug-in ends it after the question's deadline.
#include "pdfpagequestion.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>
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

bool readExactly(char* data, qint64 length)
{
    while (length > 0) {
        const ssize_t got = ::read(STDIN_FILENO, data, size_t(std::min<qint64>(length, 1 << 20)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        length -= got;
    }
    return true;
}

bool writeExactly(const char* data, qint64 length)
{
    while (length > 0) {
        const ssize_t put = ::write(STDOUT_FILENO, data, size_t(std::min<qint64>(length, 1 << 20)));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        length -= put;
    }
    return true;
}

bool readFrame(QByteArray& body)
{
    QByteArray length(8, '\0');
    if (!readExactly(length.data(), 8))
        return false;
    quint64 size = 0;
    {
        QDataStream stream(length);
        stream >> size;
    }
    if (size > quint64(PdfPageQuestion::largestFrameBytes))
        return false;
    body.resize(qsizetype(size));
    return readExactly(body.data(), qint64(size));
}

bool answer(const QByteArray& body, const QByteArray& tail = QByteArray())
{
    QByteArray length;
    {
        QDataStream stream(&length, QIODevice::WriteOnly);
        stream << quint64(body.size() + tail.size());
    }
    return writeExactly(length.constData(), length.size()) && writeExactly(body.constData(), body.size())
        && writeExactly(tail.constData(), tail.size());
}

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

class Helper
{
public:
    Helper(qint64 startData, int pixelSocket)
        : m_startData(startData)
        , m_pixelSocket(pixelSocket)
    { }
    ~Helper() { forgetPageFiles(); }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    // Answers questions until the plug-in closes the input; the exit code.
    int run()
    {
        QByteArray question;
        while (readFrame(question)) {
            QDataStream in(question);
            qint32 kind = 0;
            qint64 memory = 0;
            qint64 cpuSeconds = 0;
            in >> kind >> memory >> cpuSeconds;
            if (!applyLimits(m_startData, memory, cpuSeconds))
                return PdfPageQuestion::limitsNotSet;
            if (!handle(PdfPageQuestion::Kind(kind), in))
                return 1;
            question.clear();
            question.squeeze();
        }
        return 0;
    }

private:
    bool handle(PdfPageQuestion::Kind kind, QDataStream& in)
    {
        QByteArray body;
        QDataStream out(&body, QIODevice::WriteOnly);
        switch (kind) {
        case PdfPageQuestion::Kind::Load: {
            QByteArray bytes;
            in >> bytes;
            load(std::move(bytes));
            QList<QSizeF> sizes;
            if (m_loaded)
                for (int page = 0; page < m_document->pageCount(); ++page)
                    sizes.append(m_document->pagePointSize(page));
            out << m_loaded << sizes;
            return answer(body);
        }
        case PdfPageQuestion::Kind::Render: {
            qint32 page = 0;
            QSize size;
            in >> page >> size;
            QImage image;
            if (m_loaded && page >= 0 && page < m_document->pageCount() && !size.isEmpty())
                image = m_document->render(page, size);
            if (image.isNull()) {
                out << false;
                return answer(body);
            }
            if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_ARGB32)
                image.convertTo(QImage::Format_ARGB32_Premultiplied);
            // The pixels go to the plug-in in shared memory where it gave a socket for them, else
            // through the pipe.
            const qint32 bytesPerLine = qint32(image.width()) * 4;
            if (m_pixelSocket >= 0 && sendShared(image, bytesPerLine)) {
                out << true << image.size() << bytesPerLine << true;
                return answer(body);
            }
            onWhitePaper(image);
            out << true << image.size() << qint32(image.bytesPerLine()) << false;
            const QByteArray pixels = QByteArray::fromRawData(
                reinterpret_cast<const char*>(image.constBits()), qsizetype(image.sizeInBytes()));
            return answer(body, pixels);
        }
        case PdfPageQuestion::Kind::FindExpression: {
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
            out << result;
            return answer(body);
        }
        case PdfPageQuestion::Kind::FindText: {
            QString text;
            in >> text;
            QVariantMap result;
            for (int page = 0; m_loaded && !text.isEmpty() && page < m_document->pageCount(); ++page) {
                const QString pageText = m_document->getAllText(page).text();
                qsizetype index = pageText.indexOf(text, 0, Qt::CaseInsensitive);
                while (index >= 0) {
                    const QString found = pageText.mid(index, text.size());
                    if (!result.contains(found))
                        result.insert(found,
                            m_document->getSelectionAtIndex(page, int(index), int(text.size())).boundingRectangle());
                    index = pageText.indexOf(text, index + text.size(), Qt::CaseInsensitive);
                }
            }
            out << result;
            return answer(body);
        }
        case PdfPageQuestion::Kind::Close: {
            bool keep = false;
            in >> keep;
            if (!keep || in.status() != QDataStream::Ok) {
                m_document.reset();
                m_bytes = QByteArray();
                m_loaded = false;
            }
            // A helper that waits keeps no file of the pages it drew.
            forgetPageFiles();
            const qint64 held = statusBytes("RssAnon");
            out << (held < 0 ? std::numeric_limits<qint64>::max() : held);
            return answer(body);
        }
        case PdfPageQuestion::Kind::FindWords: {
            static const QRegularExpression word(QStringLiteral("\\S+"));
            QVariantList result;
            for (int page = 0; m_loaded && page < m_document->pageCount(); ++page) {
                const QString pageText = m_document->getAllText(page).text();
                auto matches = word.globalMatch(pageText);
                while (matches.hasNext()) {
                    const auto match = matches.next();
                    const QPdfSelection selection = m_document->getSelectionAtIndex(
                        page, int(match.capturedStart()), int(match.capturedLength()));
                    result.append(match.captured(0));
                    result.append(selection.boundingRectangle().toRect());
                }
            }
            out << result;
            return answer(body);
        }
        }
        return false;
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
        page.file = memfd_create("finora-page", MFD_CLOEXEC);
        if (page.file < 0)
            return nullptr;
        void* mapped = MAP_FAILED;
        if (ftruncate(page.file, off_t(page.length())) == 0)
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
        const int file = page->file;
        char tag = 'p';
        iovec part { &tag, 1 };
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] {};
        msghdr message {};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &file, sizeof(int));
        ssize_t sent = -1;
        do
            sent = sendmsg(m_pixelSocket, &message, MSG_NOSIGNAL);
        while (sent < 0 && errno == EINTR);
        return sent == 1;
    }

    void load(QByteArray bytes)
    {
        // The same PDF as the one kept from the reader before: loaded already.
        if (m_document && bytes == m_bytes)
            return;
        m_document.reset();
        m_bytes = QByteArray();
        m_loaded = false;
        m_document = std::make_unique<QPdfDocument>();
        // The document reads from its device for as long as it is open, so the buffer belongs to it.
        auto* buffer = new QBuffer(m_document.get());
        m_bytes = bytes;
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        m_document->load(buffer);
        m_loaded = m_document->status() == QPdfDocument::Status::Ready && m_document->pageCount() > 0;
    }

    qint64 m_startData;
    // The socket over which pages go as memory files, -1 none.
    int m_pixelSocket;
    // The memory files of the pages sent last, oldest first.
    std::vector<PageFile> m_pageFiles;
    std::unique_ptr<QPdfDocument> m_document;
    // The PDF's bytes, which the document reads.
    QByteArray m_bytes;
    bool m_loaded = false;
};

} // namespace

int main(int argc, char** argv)
{
    // Pictures and pages, allocated whole, go back to the system when freed: the heap keeps no room
    // of an earlier page, which a later question would otherwise take beyond its limit, and a helper
    // that waits for its next reader holds little.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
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
    QCoreApplication application(argc, argv);
    // Measured once the program is up: what the engine takes afterwards counts against the limits.
    const qint64 startData = statusBytes("VmData");
    Helper helper(startData, pixelSocket);
    return helper.run();
}
