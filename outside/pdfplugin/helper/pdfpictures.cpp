// The pictures a PDF's pages are drawn from, read by qpdf in the page helper.
#include "pdfpictures.h"

#include <QHash>
#include <QSet>

#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace {

// qpdf's output goes nowhere: the helper's standard output carries its answers, and what qpdf says
// of a damaged file is no answer.
class SilentPipeline : public Pipeline
{
public:
    SilentPipeline()
        : Pipeline("finora silent", nullptr)
    { }
    void write(unsigned char const*, size_t) override { }
    void finish() override { }
};

std::shared_ptr<QPDFLogger> silentLogger()
{
    auto logger = QPDFLogger::create();
    auto silent = std::make_shared<SilentPipeline>();
    logger->setInfo(silent);
    logger->setWarn(silent);
    logger->setError(silent);
    logger->setSave(silent, false);
    return logger;
}

// The processor time this thread has taken.
std::chrono::nanoseconds threadTime()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Thrown where the file's reading has used up its time.
struct TimeUp : std::exception
{ };

// The size and the samples of a pixel a JPEG 2000 picture is decoded at, as its codestream's SIZ
// marker tells them (in a JP2 file or bare): the engine decodes that, whatever the dictionary says.
// False where no SIZ marker is found.
bool jpxSize(const QByteArray& head, QSize& size, int& components)
{
    const qsizetype at = head.indexOf(QByteArrayLiteral("\xff\x4f\xff\x51"));
    if (at < 0 || head.size() - at < 42)
        return false;
    const auto* bytes = reinterpret_cast<const uchar*>(head.constData() + at + 4);
    const auto u32 = [bytes](int offset) {
        return quint64(bytes[offset]) << 24 | quint64(bytes[offset + 1]) << 16 | quint64(bytes[offset + 2]) << 8
            | quint64(bytes[offset + 3]);
    };
    // Lsiz (2), Rsiz (2), Xsiz, Ysiz, XOsiz, YOsiz (4 each), the tiles' (16), Csiz (2).
    const quint64 width = u32(4) > u32(12) ? u32(4) - u32(12) : 0;
    const quint64 height = u32(8) > u32(16) ? u32(8) - u32(16) : 0;
    constexpr quint64 largest = std::numeric_limits<int>::max();
    size = QSize(int(std::min(width, largest)), int(std::min(height, largest)));
    components = int(quint32(bytes[36]) << 8 | bytes[37]);
    return true;
}

// A stream's data gathered up to a bound: beyond it the inflating stops.
class BoundedPipeline : public Pipeline
{
public:
    struct Beyond : std::exception
    { };

    explicit BoundedPipeline(qint64 bound)
        : Pipeline("bounded content", nullptr)
        , m_bound(bound)
    { }
    void write(unsigned char const* data, size_t length) override
    {
        if (qint64(length) > m_bound - qint64(m_data.size())) {
            m_beyond = true;
            throw Beyond();
        }
        m_data.append(reinterpret_cast<const char*>(data), length);
    }
    void finish() override { }

    bool beyond() const { return m_beyond; }
    std::string& data() { return m_data; }

private:
    qint64 m_bound;
    std::string m_data;
    bool m_beyond = false;
};

using Picture = PdfPictures::Picture;
using Reading = PdfPictures::Page::Reading;

// What a reading found (a page's, a form's, a picture's): the answer's part, and what tells whether a
// page the reading did not finish may be drawn (PdfPictures::PageRead).
struct Pictures : PdfPictures::Page
{
    // Cut short by the reading's memory or the objects it takes: what it did not come to is unknown.
    bool cutShort = false;
    bool mayDrawNothing = false;
    qint64 jbigTwoBytes = 0;

    using Page::add;
    void add(const Pictures& other)
    {
        Page::add(other);
        cutShort = cutShort || other.cutShort;
        mayDrawNothing = mayDrawNothing || other.mayDrawNothing;
        jbigTwoBytes = std::max(jbigTwoBytes, other.jbigTwoBytes);
    }
};

} // namespace

size_t qHash(const QPDFObjGen& key, size_t seed)
{
    return qHashMulti(seed, key.getObj(), key.getGen());
}

struct PdfPictures::Memo::Objects
{
    QHash<QPDFObjGen, Pictures> images;
    QHash<QPDFObjGen, Pictures> resources;
    QHash<QPDFObjGen, Pictures> contents;
    QHash<QPDFObjGen, Pictures> forms;

    // Keeps what was read of the object key in table, while there is room.
    void keep(QHash<QPDFObjGen, Pictures>& table, QPDFObjGen key, const Pictures& found)
    {
        if (images.size() + resources.size() + contents.size() + forms.size() < PdfPictures::largestRememberedObjects)
            table.insert(key, found);
    }
};

namespace {

// In the helper built for the tests only (FINORA_TELL_READINGS), where the environment names a file
// (FINORA_PDFPAGE_READINGS), each picture and content stream read is told there as a line "<process>
// <page> <object> <generation> <reading>", the reading "all" (of all pages asked) or "page" (of a page
// on its own): a test counts what a helper reads. The helper installed beside the plug-in writes nothing.
void tallyReading([[maybe_unused]] int page, [[maybe_unused]] QPDFObjGen object, [[maybe_unused]] bool ofAllPages)
{
#ifndef FINORA_TELL_READINGS
    return;
#else
    static const QByteArray path = qgetenv("FINORA_PDFPAGE_READINGS");
    if (path.isEmpty())
        return;
    const int file = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0)
        return;
    const QByteArray line = QByteArray::number(qint64(getpid())) + ' ' + QByteArray::number(page) + ' '
        + QByteArray::number(object.getObj()) + ' ' + QByteArray::number(object.getGen())
        + (ofAllPages ? " all\n" : " page\n");
    [[maybe_unused]] const ssize_t written = ::write(file, line.constData(), size_t(line.size()));
    ::close(file);
#endif
}

// A side as the engine reads it: an integer, a real taken to its integer part, negative ones as 0 (no
// picture); anything else is no side.
bool readSide(QPDFObjectHandle value, long long& side)
{
    if (value.isInteger())
        side = value.getIntValue();
    else if (value.isReal())
        side = qint64(std::clamp(value.getNumericValue(), -1.0, 4.0e18));
    else
        return false;
    side = std::max(0LL, side);
    return true;
}

QSize clampedSize(long long width, long long height)
{
    constexpr long long largest = std::numeric_limits<int>::max();
    return QSize(int(std::min(width, largest)), int(std::min(height, largest)));
}

QByteArray lastFilter(QPDFObjectHandle filter)
{
    if (filter.isArray() && filter.getArrayNItems() > 0)
        filter = filter.getArrayItem(filter.getArrayNItems() - 1);
    return filter.isName() ? QByteArray::fromStdString(filter.getName()).mid(1) : QByteArray();
}

// Where a picture's data goes as it is read, decoded through the filters before its own: each piece
// is looked at and let go, so the reading holds no more of it than a segment's header. It stops where
// it has what it needs (take() answers false) or where the reading's time is used up; qpdf takes the
// stop as an error of the data and ends the decoding.
class PictureData : public Pipeline
{
public:
    explicit PictureData(std::chrono::nanoseconds until)
        : Pipeline("picture data", nullptr)
        , m_until(until)
    { }
    void write(unsigned char const* data, size_t length) final
    {
        if (threadTime() >= m_until) {
            m_timeUp = true;
            throw Stop();
        }
        if (!take(data, qsizetype(length)))
            throw Stop();
    }
    void finish() override { }

    bool timeUp() const { return m_timeUp; }

protected:
    // Takes the next piece of the data; false where no more is needed.
    virtual bool take(const uchar* data, qsizetype length) = 0;

private:
    struct Stop : std::exception
    { };

    std::chrono::nanoseconds m_until;
    bool m_timeUp = false;
};

// The size and samples a JPEG 2000 picture's codestream tells (jpxSize()), found where they stand in
// its data.
class JpxHeader : public PictureData
{
public:
    using PictureData::PictureData;

    bool found() const { return m_found; }
    QSize size;
    int components = 0;

protected:
    bool take(const uchar* data, qsizetype length) override
    {
        m_window.append(reinterpret_cast<const char*>(data), length);
        const qsizetype at = m_window.indexOf(QByteArrayLiteral("\xff\x4f\xff\x51"));
        if (at < 0) {
            // The marker's first bytes may end this piece.
            m_window = m_window.right(3);
            return true;
        }
        m_window.remove(0, at);
        m_found = jpxSize(m_window, size, components);
        return !m_found;
    }

private:
    QByteArray m_window;
    bool m_found = false;
};

// What a JBIG2 picture's data (the segments a PDF embeds) tells of its regions, read to its end: the
// largest side each way, which the decoder takes at one bit a pixel whatever the picture's dictionary
// tells, and whether it draws an immediate generic region coded with MMR (an engine that composes
// nothing of one, see Document::read(), leaves its picture white). Only a segment's header and its
// region's information are held; the rest of its data passes.
class JbigTwoRegions : public PictureData
{
public:
    using PictureData::PictureData;

    QSize largest = QSize(0, 0);
    bool mmr = false;
    // Whether a segment's header is longer than any decoder is given (it refers to millions of others).
    bool unreadable = false;

protected:
    bool take(const uchar* data, qsizetype length) override
    {
        qsizetype at = 0;
        while (at < length) {
            switch (m_state) {
            case State::Data: {
                const qsizetype passed = qsizetype(std::min<quint64>(m_left, quint64(length - at)));
                m_left -= quint64(passed);
                at += passed;
                if (m_left == 0)
                    m_state = State::Header;
                break;
            }
            case State::ToMarker:
                while (at < length) {
                    const int byte = data[at++];
                    const bool end = m_previous == m_marker[0] && byte == m_marker[1];
                    m_previous = byte;
                    if (end) {
                        // The region's count of rows follows its marker.
                        m_state = State::Data;
                        m_left = 4;
                        break;
                    }
                }
                break;
            case State::Header: {
                // Read where it stands; gathered where it goes on in the next piece.
                if (m_pending.isEmpty()) {
                    const qsizetype used = segment(data + at, length - at);
                    if (used < 0)
                        return false;
                    if (used > 0) {
                        at += used;
                        break;
                    }
                }
                const qsizetype before = m_pending.size();
                const qsizetype taken = std::min(length - at, qsizetype(4096));
                m_pending.append(reinterpret_cast<const char*>(data + at), taken);
                const qsizetype used = segment(reinterpret_cast<const uchar*>(m_pending.constData()), m_pending.size());
                if (used < 0)
                    return false;
                if (used == 0) {
                    at += taken;
                    if (m_pending.size() > largestHeader) {
                        unreadable = true;
                        return false;
                    }
                    break;
                }
                at += used - before;
                m_pending.clear();
                break;
            }
            }
        }
        return true;
    }

private:
    enum class State
    {
        // A segment's header (and its region's information) being gathered in m_pending.
        Header,
        // m_left bytes of a segment's data to pass.
        Data,
        // An immediate generic region of unknown length: its data ends at m_marker.
        ToMarker
    };
    static constexpr qsizetype largestHeader = 1024 * 1024;

    // Reads the segment whose header the size bytes of head begin with: the bytes its header and what
    // is read of its data take (the state then set for the rest), 0 where they are not all there yet,
    // -1 where no segment can follow it.
    qsizetype segment(const uchar* head, qsizetype size)
    {
        const auto byteAt = [head](qsizetype at) { return head[at]; };
        const auto wordAt = [&byteAt](qsizetype at) {
            return quint32(byteAt(at)) << 24 | quint32(byteAt(at + 1)) << 16 | quint32(byteAt(at + 2)) << 8
                | byteAt(at + 3);
        };
        qsizetype at = 5;
        const auto has = [size, &at](qsizetype bytes) { return at + bytes <= size; };
        if (!has(1))
            return 0;
        // Its number, flags (type, size of the page's number), the segments it refers to and what it
        // keeps of them, its page, its data's length.
        const quint32 number = wordAt(0);
        const quint8 flags = byteAt(4);
        quint64 referred = byteAt(at) >> 5;
        if (referred == 7) {
            if (!has(4))
                return 0;
            referred = wordAt(at) & 0x1FFFFFFF;
            at += 4 + qsizetype((referred + 8) / 8);
        } else {
            at += 1;
        }
        at += qsizetype(referred) * (number > 65536 ? 4 : number > 256 ? 2 : 1);
        at += flags & 0x40 ? 4 : 1;
        if (!has(4))
            return 0;
        const quint32 length = wordAt(at);
        at += 4;
        const bool unknownLength = length == 0xFFFFFFFF;
        // A region (text, halftone, generic, refinement; intermediate or immediate) begins with its
        // information: width, height, place (17 bytes), then its own flags (bit 0 of a generic
        // region's is MMR).
        const int type = flags & 0x3F;
        const bool region = (type >= 4 && type <= 7) || (type >= 20 && type <= 23) || (type >= 36 && type <= 43);
        const bool immediateGeneric = type == 38 || type == 39;
        if (!region) {
            // A decoder finds the end of no other segment of unknown length: nothing after it is read.
            if (unknownLength)
                return -1;
            m_left = length;
            m_state = m_left > 0 ? State::Data : State::Header;
            return at;
        }
        const qsizetype information = unknownLength ? 18 : qsizetype(std::min<quint32>(length, 18));
        if (!has(information))
            return 0;
        if (information >= 8)
            largest = largest.expandedTo(clampedSize(wordAt(at), wordAt(at + 4)));
        const bool codedMmr = immediateGeneric && information == 18 && (byteAt(at + 17) & 0x01);
        mmr = mmr || codedMmr;
        if (!unknownLength) {
            at += information;
            m_left = length - quint32(information);
            m_state = m_left > 0 ? State::Data : State::Header;
            return at;
        }
        if (!immediateGeneric)
            return -1;
        // An immediate generic region of unknown length: after its flags the movable pixels of its
        // template (none coded with MMR), then its data to the marker that ends it.
        const quint8 regionFlags = byteAt(at + 17);
        const qsizetype movable = codedMmr ? 0 : (regionFlags & 0x06) != 0 ? 2 : (regionFlags & 0x10) ? 32 : 8;
        at += information;
        if (!has(movable))
            return 0;
        at += movable;
        m_marker[0] = codedMmr ? 0x00 : 0xFF;
        m_marker[1] = codedMmr ? 0x00 : 0xAC;
        m_previous = -1;
        m_state = State::ToMarker;
        return at;
    }

    State m_state = State::Header;
    QByteArray m_pending;
    quint64 m_left = 0;
    int m_marker[2] = { 0, 0 };
    int m_previous = -1;
};

// Hands a stream's data as it is stored (decrypted, no filter undone) to the decoding of another
// stream.
class StoredData : public QPDFObjectHandle::StreamDataProvider
{
public:
    explicit StoredData(QPDFObjectHandle stream)
        : StreamDataProvider(true)
        , m_stream(std::move(stream))
    { }
    using StreamDataProvider::provideStreamData;
    bool provideStreamData(QPDFObjGen const&, Pipeline* pipeline, bool suppressWarnings, bool willRetry) override
    {
        bool filtered = false;
        return m_stream.pipeStreamData(pipeline, &filtered, 0, qpdf_dl_none, suppressWarnings, willRetry);
    }

private:
    QPDFObjectHandle m_stream;
};

// Pipes a picture's data decoded through every filter before its own (the last) into data, as its
// decoder in the engine receives it: a stream of the filters before it over the same stored data.
// False where a filter before its own is none qpdf decodes without loss: what the decoder receives is
// then unknown.
bool pipeCoded(QPDFObjectHandle stream, Pipeline& data)
{
    QPDFObjectHandle dictionary = stream.getDict();
    QPDFObjectHandle filters = dictionary.getKey("/Filter");
    bool filtered = false;
    if (!filters.isArray() || filters.getArrayNItems() <= 1) {
        stream.pipeStreamData(&data, &filtered, 0, qpdf_dl_none, true, false);
        return true;
    }
    std::vector<QPDFObjectHandle> before = filters.getArrayAsVector();
    before.pop_back();
    QPDFObjectHandle parameters = dictionary.getKey("/DecodeParms");
    QPDFObjectHandle parametersBefore = QPDFObjectHandle::newNull();
    if (parameters.isArray()) {
        std::vector<QPDFObjectHandle> items = parameters.getArrayAsVector();
        items.resize(before.size(), QPDFObjectHandle::newNull());
        parametersBefore = QPDFObjectHandle::newArray(items);
    }
    QPDFObjectHandle decoded = stream.getQPDF().newStream();
    decoded.replaceStreamData(
        std::make_shared<StoredData>(stream), QPDFObjectHandle::newArray(before), parametersBefore);
    // Asked first: a decoding that the data's reading stops counts as not attempted.
    decoded.pipeStreamData(nullptr, &filtered, 0, qpdf_dl_specialized, true, false);
    if (!filtered)
        return false;
    decoded.pipeStreamData(&data, &filtered, 0, qpdf_dl_specialized, true, false);
    return true;
}

class PdfReader
{
public:
    // The reading ends once the thread's processor time reaches until; a page's resources are read
    // naming at most objects objects. What known holds is taken as read; what is read whole goes there.
    PdfReader(std::chrono::nanoseconds until, bool mmrDrawn, qint64 objects, PdfPictures::Memo::Objects& known)
        : m_until(until)
        , m_mmrDrawn(mmrDrawn)
        , m_objectsBound(objects)
        , m_known(known)
    { }

    // The page of the index given (from 0). Throws TimeUp where the reading's time is used up.
    Pictures page(QPDFPageObjectHelper page, int index)
    {
        Pictures found;
        m_page = index;
        m_contentLeft = PdfPictures::largestContentBytes;
        m_objectsNamed = 0;
        try {
            const QPDFObjectHandle dictionary = page.getAttribute("/Resources", false);
            // A page whose resources themselves name more than this reading takes is left to a reading of
            // its own, not read into.
            if (m_objectsBound < std::numeric_limits<qint64>::max()) {
                const qint64 named = namedObjects(dictionary);
                if (named > m_objectsBound) {
                    found.reading = Reading::Crowded;
                    found.cutShort = true;
                    found.objects = named;
                    return found;
                }
            }
            found.add(resources(dictionary, 0));
            for (QPDFObjectHandle content : page.getPageContents())
                found.add(inlinePictures(content));
        } catch (const TimeUp&) {
            throw;
        } catch (const std::bad_alloc&) {
            // Beyond the memory of the reading: the engine's bounds answer for the page.
            found.reading = Reading::Overlong;
            found.cutShort = true;
        } catch (const std::exception&) {
            found.reading = Reading::Damaged;
        }
        return found;
    }

    void checkTime() const
    {
        if (threadTime() >= m_until)
            throw TimeUp();
    }

private:
    // Deeper than any engine draws forms inside forms: such a page is not read.
    static constexpr int deepest = 64;

    // The objects a resource dictionary names itself (not those of the forms it names), counted as
    // resources() counts them, without loading one.
    static qint64 namedObjects(QPDFObjectHandle dictionary)
    {
        if (!dictionary.isDictionary())
            return 0;
        qint64 named = 0;
        QPDFObjectHandle objects = dictionary.getKey("/XObject");
        if (objects.isDictionary())
            named += qint64(objects.getDictAsMap().size());
        for (const char* kind : { "/Pattern", "/ExtGState" }) {
            QPDFObjectHandle names = dictionary.getKey(kind);
            if (names.isDictionary())
                for ([[maybe_unused]] const auto& item : names.ditems())
                    ++named;
        }
        return named;
    }

    // What was read whole of the object key: kept for later readings (in table) and told.
    Pictures readWhole(QHash<QPDFObjGen, Pictures>& table, QPDFObjGen key, const Pictures& found)
    {
        m_known.keep(table, key, found);
        tallyReading(m_page, key, m_objectsBound < std::numeric_limits<qint64>::max());
        return found;
    }

    // The pictures of a resource dictionary: its images, and what its forms, tiling patterns and soft
    // masks draw. A dictionary met again on the way down (forms drawing each other) adds nothing.
    Pictures resources(QPDFObjectHandle dictionary, int depth)
    {
        Pictures found;
        if (!dictionary.isDictionary())
            return found;
        if (depth > deepest) {
            found.reading = Reading::Damaged;
            return found;
        }
        const QPDFObjGen key = dictionary.getObjGen();
        const bool shared = dictionary.isIndirect();
        if (shared) {
            const auto known = m_known.resources.constFind(key);
            if (known != m_known.resources.cend())
                return named(*known);
            if (m_open.contains(key))
                return found;
            m_open.insert(key);
        }
        // Each entry is an object read from the file: the page may name only so many.
        const auto another = [&] {
            ++found.objects;
            if (m_objectsNamed % 256 == 0)
                checkTime();
            if (++m_objectsNamed <= m_objectsBound)
                return true;
            found.reading = Reading::Crowded;
            found.cutShort = true;
            return false;
        };
        const auto drawn = [&](QPDFObjectHandle stream) { found.add(form(stream, depth + 1)); };
        QPDFObjectHandle objects = dictionary.getKey("/XObject");
        if (objects.isDictionary()) {
            // Every entry, also one that names an object qpdf could not read (or that is not there): it
            // may be a picture the engine reads.
            for (auto& item : objects.getDictAsMap()) {
                if (!another())
                    break;
                QPDFObjectHandle object = item.second;
                // Read before, by this reading or an earlier one: taken as read, the object not loaded.
                if (object.isIndirect()) {
                    const QPDFObjGen key = object.getObjGen();
                    if (const auto image = m_known.images.constFind(key); image != m_known.images.cend()) {
                        found.add(*image);
                        continue;
                    }
                    if (const auto form = m_known.forms.constFind(key); form != m_known.forms.cend()) {
                        found.add(named(*form));
                        continue;
                    }
                }
                if (object.isNull()) {
                    Pictures unread;
                    unread.reading = Reading::Damaged;
                    found.add(unread);
                }
                if (!object.isStream())
                    continue;
                QPDFObjectHandle subtype = object.getDict().getKey("/Subtype");
                if (subtype.isNameAndEquals("/Image"))
                    found.add(image(object));
                else if (subtype.isNameAndEquals("/Form"))
                    drawn(object);
            }
        }
        QPDFObjectHandle patterns = dictionary.getKey("/Pattern");
        if (patterns.isDictionary()) {
            for (auto item : patterns.ditems()) {
                if (!another())
                    break;
                if (item.second.isStream())
                    drawn(item.second);
            }
        }
        QPDFObjectHandle states = dictionary.getKey("/ExtGState");
        if (states.isDictionary()) {
            for (auto item : states.ditems()) {
                if (!another())
                    break;
                QPDFObjectHandle mask = item.second.isDictionary() ? item.second.getKey("/SMask") : QPDFObjectHandle();
                if (mask.isDictionary())
                    drawn(mask.getKey("/G"));
            }
        }
        if (shared) {
            m_open.remove(key);
            if (isWhole(found))
                m_known.keep(m_known.resources, key, found);
        }
        return found;
    }

    // A result read before, for another page or again for this one: its objects count for this page
    // as if read now.
    Pictures named(Pictures known)
    {
        m_objectsNamed += known.objects;
        if (m_objectsNamed > m_objectsBound) {
            known.reading = Reading::Crowded;
            known.cutShort = true;
        }
        return known;
    }

    // Whether a result holds for any page that draws it: not one cut short by what this page read
    // before (its content or its objects).
    static bool isWhole(const Pictures& found)
    {
        return !found.cutShort && found.reading != Reading::Overlong && found.reading != Reading::Crowded;
    }

    // What a form (or a tiling pattern, a soft mask's group) draws: the pictures of its own resources
    // and its inline pictures. One without resources of its own draws from those it is drawn with,
    // which are read already. A form met again inside itself adds nothing.
    Pictures form(QPDFObjectHandle stream, int depth)
    {
        Pictures found;
        if (!stream.isStream())
            return found;
        const QPDFObjGen key = stream.getObjGen();
        const auto known = m_known.forms.constFind(key);
        if (known != m_known.forms.cend())
            return named(*known);
        if (m_openForms.contains(key))
            return found;
        m_openForms.insert(key);
        found.add(resources(stream.getDict().getKey("/Resources"), depth));
        found.add(inlinePictures(stream));
        m_openForms.remove(key);
        if (isWhole(found))
            m_known.keep(m_known.forms, key, found);
        return found;
    }

    Pictures image(QPDFObjectHandle stream)
    {
        const QPDFObjGen key = stream.getObjGen();
        const auto known = m_known.images.constFind(key);
        if (known != m_known.images.cend())
            return *known;
        Pictures found;
        QPDFObjectHandle dictionary = stream.getDict();
        Picture picture;
        bool undrawn = false;
        long long width = 0;
        long long height = 0;
        if (!readSide(dictionary.getKey("/Width"), width) || !readSide(dictionary.getKey("/Height"), height)) {
            found.reading = Reading::Hidden;
            found.mayDrawNothing = true;
        } else if (width > 0 && height > 0) {
            picture.size = clampedSize(width, height);
            QPDFObjectHandle bits = dictionary.getKey("/BitsPerComponent");
            picture.bitsPerComponent = bits.isInteger() ? int(std::clamp(bits.getIntValue(), 0LL, 64LL)) : 8;
            picture.filter = lastFilter(dictionary.getKey("/Filter"));
            // The engine decodes a JPEG 2000 picture at the size its codestream tells, with its samples,
            // read from its data as its decoder receives it (through the filters before its own).
            if (picture.isDecodedWhole()) {
                JpxHeader header(m_until);
                const bool decodable = pipeCoded(stream, header);
                if (header.timeUp())
                    throw TimeUp();
                if (!decodable || !header.found()) {
                    found.reading = Reading::Hidden;
                    found.mayDrawNothing = true;
                    return readWhole(m_known.images, key, found);
                }
                picture.size = header.size;
                picture.components = header.components;
            }
            // The JBIG2 decoder takes each region at the size its segment tells, whatever the dictionary
            // says: every segment's header is read, to the end of the data.
            if (picture.filter == "JBIG2Decode") {
                JbigTwoRegions regions(m_until);
                const bool decodable = pipeCoded(stream, regions);
                if (regions.timeUp())
                    throw TimeUp();
                found.mayDrawNothing = true;
                if (!decodable || regions.unreadable) {
                    found.reading = Reading::Hidden;
                    return readWhole(m_known.images, key, found);
                }
                picture.size = picture.size.expandedTo(regions.largest);
                found.jbigTwoBytes = (qint64(picture.size.width()) + 7) / 8 * picture.size.height();
                if (regions.mmr && !m_mmrDrawn)
                    undrawn = true;
            }
            QPDFObjectHandle soft = dictionary.getKey("/SMask");
            QPDFObjectHandle stencil = dictionary.getKey("/Mask");
            QPDFObjectHandle mask = soft.isStream() ? soft : stencil.isStream() ? stencil : QPDFObjectHandle();
            if (mask.isStream()) {
                picture.mask = soft.isStream() ? Picture::Mask::Soft : Picture::Mask::Stencil;
                long long maskWidth = 0;
                long long maskHeight = 0;
                if (!readSide(mask.getDict().getKey("/Width"), maskWidth)
                    || !readSide(mask.getDict().getKey("/Height"), maskHeight)) {
                    found.reading = Reading::Hidden;
                    found.mayDrawNothing = true;
                }
                picture.maskSize = clampedSize(maskWidth, maskHeight);
            }
            if (undrawn)
                found.reading = Reading::Undrawn;
            if (picture.size.isEmpty())
                picture = Picture();
            else
                found.add(picture);
        }
        return readWhole(m_known.images, key, found);
    }

    // The inline pictures of a content stream, read from its data inflated up to what the page may
    // still read.
    Pictures inlinePictures(QPDFObjectHandle stream)
    {
        Pictures found;
        if (!stream.isStream())
            return found;
        const QPDFObjGen key = stream.getObjGen();
        const bool shared = stream.isIndirect();
        if (shared) {
            const auto known = m_known.contents.constFind(key);
            if (known != m_known.contents.cend())
                return *known;
        }
        BoundedPipeline data(m_contentLeft);
        bool read = false;
        try {
            read = stream.pipeStreamData(&data, 0, qpdf_dl_generalized, true, false);
        } catch (const BoundedPipeline::Beyond&) { }
        if (data.beyond()) {
            found.reading = Reading::Overlong;
            return found;
        }
        if (!read) {
            found.reading = Reading::Damaged;
            return found;
        }
        m_contentLeft -= qint64(data.data().size());
        // Content without the letters BI begins no inline picture: nothing to look for token by token.
        if (data.data().find("BI") != std::string::npos)
            found = tokens(data.data());
        return shared ? readWhole(m_known.contents, key, found) : found;
    }

    // Walks the tokens of content: every BI ... ID is an inline picture's dictionary, its data passed.
    // A dictionary that does not reach its ID within largestInlineDictionary tokens ends the reading of
    // the page: the engine's bounds answer for it.
    Pictures tokens(std::string& content) const
    {
        Pictures found;
        auto input = std::make_shared<BufferInputSource>(
            "content", new Buffer(reinterpret_cast<unsigned char*>(content.data()), content.size()), true);
        QPDFTokenizer tokenizer;
        tokenizer.allowEOF();
        bool inDictionary = false;
        QList<QPDFTokenizer::Token> dictionary;
        for (qint64 count = 1;; ++count) {
            if (count % 4096 == 0)
                checkTime();
            const QPDFTokenizer::Token token = tokenizer.readToken(input, "content", true);
            const auto type = token.getType();
            if (type == QPDFTokenizer::tt_eof)
                break;
            if (type == QPDFTokenizer::tt_word && token.getValue() == "BI") {
                inDictionary = true;
                dictionary.clear();
            } else if (inDictionary && type == QPDFTokenizer::tt_word && token.getValue() == "ID") {
                inDictionary = false;
                found.add(inlinePicture(dictionary));
                tokenizer.expectInlineImage(input);
                tokenizer.readToken(input, "content", true);
            } else if (inDictionary) {
                if (dictionary.size() >= PdfPictures::largestInlineDictionary) {
                    found.reading = Reading::Overlong;
                    return found;
                }
                dictionary.append(token);
            }
        }
        return found;
    }

    // An inline picture's dictionary: keys and their values, abbreviated or not.
    static Pictures inlinePicture(const QList<QPDFTokenizer::Token>& dictionary)
    {
        Pictures found;
        long long width = -1;
        long long height = -1;
        bool hidden = false;
        Picture picture;
        // Keys and values in turn; an array or a dictionary is one value.
        for (qsizetype at = 0; at + 1 < dictionary.size();) {
            const QPDFTokenizer::Token& key = dictionary.at(at++);
            if (key.getType() != QPDFTokenizer::tt_name)
                continue;
            const std::string& name = key.getValue();
            const QPDFTokenizer::Token& value = dictionary.at(at);
            int nesting = 0;
            do {
                const auto type = dictionary.at(at++).getType();
                if (type == QPDFTokenizer::tt_array_open || type == QPDFTokenizer::tt_dict_open)
                    ++nesting;
                else if (type == QPDFTokenizer::tt_array_close || type == QPDFTokenizer::tt_dict_close)
                    --nesting;
            } while (nesting > 0 && at < dictionary.size());
            const bool number
                = value.getType() == QPDFTokenizer::tt_integer || value.getType() == QPDFTokenizer::tt_real;
            const long long read = number
                ? std::max(
                    0LL, qint64(std::clamp(QByteArray::fromStdString(value.getValue()).toDouble(), -1.0, 4.0e18)))
                : 0;
            if (name == "/W" || name == "/Width" || name == "/H" || name == "/Height") {
                hidden = hidden || !number;
                (name == "/W" || name == "/Width" ? width : height) = read;
            } else if ((name == "/BPC" || name == "/BitsPerComponent") && number) {
                picture.bitsPerComponent = int(std::min(read, 64LL));
            } else if ((name == "/F" || name == "/Filter") && value.getType() == QPDFTokenizer::tt_name) {
                picture.filter = QByteArray::fromStdString(value.getValue()).mid(1);
            }
        }
        if (hidden || width < 0 || height < 0) {
            found.reading = Reading::Hidden;
            found.mayDrawNothing = true;
        } else if (width > 0 && height > 0) {
            picture.size = clampedSize(width, height);
            found.add(picture);
        }
        return found;
    }

    std::chrono::nanoseconds m_until;
    bool m_mmrDrawn;
    qint64 m_objectsBound;
    PdfPictures::Memo::Objects& m_known;
    // The page being read (from 0).
    int m_page = 0;
    qint64 m_contentLeft = 0;
    // The objects the page's resources named so far.
    qint64 m_objectsNamed = 0;
    QSet<QPDFObjGen> m_open;
    QSet<QPDFObjGen> m_openForms;
};

PdfPictures::PageRead pageRead(const Pictures& found)
{
    PdfPictures::PageRead read;
    read.page = found;
    read.finished = !found.cutShort && found.reading != Reading::Overlong && found.reading != Reading::Crowded;
    read.restUnknown = found.cutShort;
    read.mayDrawNothing = found.mayDrawNothing;
    read.jbigTwoBytes = found.jbigTwoBytes;
    return read;
}

} // namespace

PdfPictures::Memo::Memo()
    : m_objects(std::make_unique<Objects>())
{ }

PdfPictures::Memo::~Memo() = default;

void PdfPictures::Memo::clear()
{
    m_objects = std::make_unique<Objects>();
}

PdfPictures::Document::Document(const QByteArray& bytes, int enginePages)
    : m_bytes(bytes)
    , m_enginePages(enginePages)
{ }

PdfPictures::Document::~Document() = default;

bool PdfPictures::Document::parse()
{
    if (m_pdf || m_damaged)
        return m_pdf != nullptr;
    auto pdf = std::make_unique<QPDF>();
    pdf->setLogger(silentLogger());
    pdf->setSuppressWarnings(true);
    // A file the engine reads though its table of objects is damaged is read as the engine reads it:
    // its objects found where they stand.
    pdf->setAttemptRecovery(true);
    try {
        pdf->processMemoryFile("receipt", m_bytes.constData(), size_t(m_bytes.size()));
        m_damaged = QPDFPageDocumentHelper(*pdf).getAllPages().empty();
    } catch (const std::bad_alloc&) {
        // Beyond the reading's memory: parsed again by the next reading.
        return false;
    } catch (const std::exception&) {
        m_damaged = true;
    }
    if (!m_damaged)
        m_pdf = std::move(pdf);
    return m_pdf != nullptr;
}

QList<PdfPictures::PageRead> PdfPictures::Document::read(int first, int count, std::chrono::milliseconds time,
    bool mmrDrawn, qint64 objects, Memo& memo, const QSet<int>& known)
{
    const std::chrono::nanoseconds until = threadTime() + time;
    QList<Pictures> pages;
    bool parsed = false;
    bool samePages = true;
    bool complete = false;
    try {
        if (parse()) {
            const std::vector<QPDFPageObjectHelper> all = QPDFPageDocumentHelper(*m_pdf).getAllPages();
            parsed = true;
            PdfReader reader(until, mmrDrawn, objects, *memo.m_objects);
            // Where qpdf finds other pages than the engine, no page is known for sure: each is judged
            // by what all of them are drawn from.
            samePages = qint64(all.size()) == m_enginePages;
            const qsizetype from = samePages ? first : 0;
            const qsizetype to
                = samePages ? std::min(qsizetype(first) + count, qsizetype(all.size())) : qsizetype(all.size());
            for (qsizetype index = from; index < to; ++index) {
                if (samePages && known.contains(int(index)))
                    pages.append(Pictures());
                else
                    pages.append(reader.page(all.at(size_t(index)), int(index)));
            }
            complete = true;
        } else {
            parsed = !m_damaged;
        }
    } catch (const TimeUp&) {
    } catch (const std::bad_alloc&) {
        parsed = true;
    } catch (const std::exception&) { }
    // What the reading did not come to (its time or its memory used up) is left unknown; a file qpdf
    // cannot parse is damaged on every page.
    Pictures rest;
    rest.reading = parsed ? Reading::Overlong : Reading::Damaged;
    rest.cutShort = parsed;
    if (!samePages) {
        Pictures every;
        for (const Pictures& page : std::as_const(pages))
            every.add(page);
        if (!complete)
            every.add(rest);
        pages = QList<Pictures>(count, every);
    }
    while (pages.size() < count)
        pages.append(rest);
    QList<PageRead> read;
    for (const Pictures& page : std::as_const(pages))
        read.append(pageRead(page));
    return read;
}
