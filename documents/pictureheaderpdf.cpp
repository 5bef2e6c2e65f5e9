// The pictures a PDF's pages are drawn from, read by qpdf: the PDF part of PictureHeader.
#include "pictureheader.h"
#include "picturereading.h"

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
#include <string>

namespace {

// qpdf's output, line by line onto the debug channel.
class DebugPipeline : public Pipeline
{
public:
    DebugPipeline()
        : Pipeline("finora debug", nullptr)
    { }
    void write(unsigned char const* data, size_t length) override
    {
        m_line.append(reinterpret_cast<const char*>(data), qsizetype(length));
        qsizetype end = 0;
        while ((end = m_line.indexOf('\n')) >= 0) {
            qCDebug(pictureReading, "%s", m_line.left(end).constData());
            m_line.remove(0, end + 1);
        }
    }
    void finish() override
    {
        if (!m_line.isEmpty())
            qCDebug(pictureReading, "%s", m_line.constData());
        m_line.clear();
    }

private:
    QByteArray m_line;
};

std::shared_ptr<QPDFLogger> debugLogger()
{
    auto logger = QPDFLogger::create();
    auto debug = std::make_shared<DebugPipeline>();
    logger->setInfo(debug);
    logger->setWarn(debug);
    logger->setError(debug);
    return logger;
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

using Pictures = PictureHeader::PdfPictures;
using Picture = PictureHeader::EmbeddedPicture;
using Reading = Pictures::Reading;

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

class PdfReader
{
public:
    Pictures page(QPDFPageObjectHelper page)
    {
        Pictures found;
        m_contentLeft = PictureHeader::largestPdfContentBytes;
        m_objectsNamed = 0;
        try {
            found.add(resources(page.getAttribute("/Resources", false), 0));
            for (QPDFObjectHandle content : page.getPageContents())
                found.add(inlinePictures(content));
        } catch (const std::exception& error) {
            qCDebug(pictureReading, "a page cannot be read: %s", error.what());
            found.reading = Reading::Damaged;
        }
        return found;
    }

private:
    // Deeper than any engine draws forms inside forms: such a page is not read.
    static constexpr int deepest = 64;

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
            const auto known = m_resources.constFind(key);
            if (known != m_resources.cend())
                return named(*known);
            if (m_open.contains(key))
                return found;
            m_open.insert(key);
        }
        // Each entry is an object read from the file: the page may name only so many.
        const auto another = [&] {
            ++found.objects;
            if (++m_objectsNamed <= PictureHeader::largestPdfPageObjects)
                return true;
            found.reading = Reading::Crowded;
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
                if (object.isNull())
                    found.add(Pictures { Reading::Damaged, {}, {} });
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
                m_resources.insert(key, found);
        }
        return found;
    }

    // A result read before, for another page or again for this one: its objects count for this page
    // as if read now.
    Pictures named(Pictures known)
    {
        m_objectsNamed += known.objects;
        if (m_objectsNamed > PictureHeader::largestPdfPageObjects)
            known.reading = Reading::Crowded;
        return known;
    }

    // Whether a result holds for any page that draws it: not one cut short by what this page read
    // before (its content or its objects).
    static bool isWhole(const Pictures& found)
    {
        return found.reading != Reading::Overlong && found.reading != Reading::Crowded;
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
        const auto known = m_forms.constFind(key);
        if (known != m_forms.cend())
            return named(*known);
        if (m_openForms.contains(key))
            return found;
        m_openForms.insert(key);
        found.add(resources(stream.getDict().getKey("/Resources"), depth));
        found.add(inlinePictures(stream));
        m_openForms.remove(key);
        if (isWhole(found))
            m_forms.insert(key, found);
        return found;
    }

    Pictures image(QPDFObjectHandle stream)
    {
        const QPDFObjGen key = stream.getObjGen();
        const auto known = m_images.constFind(key);
        if (known != m_images.cend())
            return *known;
        Pictures found;
        QPDFObjectHandle dictionary = stream.getDict();
        Picture picture;
        long long width = 0;
        long long height = 0;
        if (!readSide(dictionary.getKey("/Width"), width) || !readSide(dictionary.getKey("/Height"), height)) {
            found.reading = Reading::Hidden;
        } else if (width > 0 && height > 0) {
            picture.size = clampedSize(width, height);
            QPDFObjectHandle bits = dictionary.getKey("/BitsPerComponent");
            picture.bitsPerComponent = bits.isInteger() ? int(std::clamp(bits.getIntValue(), 0LL, 64LL)) : 8;
            picture.filter = lastFilter(dictionary.getKey("/Filter"));
            QPDFObjectHandle soft = dictionary.getKey("/SMask");
            QPDFObjectHandle stencil = dictionary.getKey("/Mask");
            QPDFObjectHandle mask = soft.isStream() ? soft : stencil.isStream() ? stencil : QPDFObjectHandle();
            if (mask.isStream()) {
                picture.mask = soft.isStream() ? Picture::Mask::Soft : Picture::Mask::Stencil;
                long long maskWidth = 0;
                long long maskHeight = 0;
                if (!readSide(mask.getDict().getKey("/Width"), maskWidth)
                    || !readSide(mask.getDict().getKey("/Height"), maskHeight))
                    found.reading = Reading::Hidden;
                picture.maskSize = clampedSize(maskWidth, maskHeight);
            }
            found.add(picture);
        }
        m_images.insert(key, found);
        return found;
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
            const auto known = m_inline.constFind(key);
            if (known != m_inline.cend())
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
        found = tokens(data.data());
        if (shared)
            m_inline.insert(key, found);
        return found;
    }

    // Walks the tokens of content: every BI ... ID is an inline picture's dictionary, its data passed.
    static Pictures tokens(std::string& content)
    {
        Pictures found;
        auto input = std::make_shared<BufferInputSource>(
            "content", new Buffer(reinterpret_cast<unsigned char*>(content.data()), content.size()), true);
        QPDFTokenizer tokenizer;
        tokenizer.allowEOF();
        bool inDictionary = false;
        QList<QPDFTokenizer::Token> dictionary;
        for (;;) {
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
        } else if (width > 0 && height > 0) {
            picture.size = clampedSize(width, height);
            found.add(picture);
        }
        return found;
    }

    qint64 m_contentLeft = 0;
    // The objects the page's resources named so far.
    qint64 m_objectsNamed = 0;
    QHash<QPDFObjGen, Pictures> m_images;
    QHash<QPDFObjGen, Pictures> m_resources;
    QHash<QPDFObjGen, Pictures> m_inline;
    QHash<QPDFObjGen, Pictures> m_forms;
    QSet<QPDFObjGen> m_open;
    QSet<QPDFObjGen> m_openForms;
};

} // namespace

size_t qHash(const QPDFObjGen& key, size_t seed)
{
    return qHashMulti(seed, key.getObj(), key.getGen());
}

qint64 PictureHeader::EmbeddedPicture::maskBytes() const
{
    if (mask == Mask::None)
        return 0;
    const qint64 width = std::max(size.width(), maskSize.width());
    const qint64 height = std::max(size.height(), maskSize.height());
    // At most 2^31 x 2^31: no overflow.
    const qint64 pixels = width * height;
    return mask == Mask::Soft ? pixels : (width + 7) / 8 * height;
}

void PictureHeader::PdfPictures::add(const EmbeddedPicture& picture)
{
    const auto pixels = [](QSize size) { return qint64(size.width()) * size.height(); };
    if (picture.mask == EmbeddedPicture::Mask::None) {
        if (!largest.isValid() || pixels(picture.size) > pixels(largest.size))
            largest = picture;
        return;
    }
    if (!largestMasked.isValid() || picture.maskBytes() > largestMasked.maskBytes()
        || (picture.maskBytes() == largestMasked.maskBytes() && pixels(picture.size) > pixels(largestMasked.size)))
        largestMasked = picture;
}

void PictureHeader::PdfPictures::add(const PdfPictures& other)
{
    // The worst reading holds: one that cannot be read before one of unknown size.
    if (other.reading != Reading::Read && (reading == Reading::Read || reading == Reading::Hidden))
        reading = other.reading;
    if (other.largest.isValid())
        add(other.largest);
    if (other.largestMasked.isValid())
        add(other.largestMasked);
    objects += other.objects;
}

PictureHeader::PdfPictures PictureHeader::embedded(int index) const
{
    return index >= 0 && index < m_pdfPages.size() ? m_pdfPages.at(index) : PdfPictures();
}

void PictureHeader::judgePdf(const uchar* data, qint64 length, Scope scope)
{
    const int judged = scope == Scope::All ? m_count : 1;
    QPDF pdf;
    pdf.setLogger(debugLogger());
    pdf.setSuppressWarnings(true);
    // A file the engine reads though its table of objects is damaged is read as the engine reads it:
    // its objects found where they stand.
    pdf.setAttemptRecovery(true);
    QList<PdfPictures> pages;
    bool parsed = false;
    try {
        pdf.processMemoryFile("receipt", reinterpret_cast<const char*>(data), size_t(std::max<qint64>(0, length)));
        const std::vector<QPDFPageObjectHelper> all = QPDFPageDocumentHelper(pdf).getAllPages();
        parsed = true;
        PdfReader reader;
        // Where qpdf finds other pages than the engine, no page is known for sure: each is judged by
        // what all of them are drawn from.
        const bool samePages = qint64(all.size()) == m_count;
        const qsizetype read = samePages ? judged : qsizetype(all.size());
        for (qsizetype index = 0; index < read; ++index)
            pages.append(reader.page(all.at(size_t(index))));
        if (!samePages) {
            PdfPictures every;
            for (const PdfPictures& page : std::as_const(pages))
                every.add(page);
            if (all.empty())
                every.reading = PdfPictures::Reading::Damaged;
            pages = QList<PdfPictures>(judged, every);
        }
    } catch (const std::exception& error) {
        qCDebug(pictureReading, "the file cannot be read: %s", error.what());
    }
    for (const QPDFExc& warning : pdf.getWarnings())
        qCDebug(pictureReading, "%s", warning.what());
    if (!parsed) {
        PdfPictures damaged;
        damaged.reading = PdfPictures::Reading::Damaged;
        pages = QList<PdfPictures>(judged, damaged);
    }
    m_pdfPages = pages;
}

PictureHeader::EngineLoad PictureHeader::engineLoad(int index, QSize rendered) const
{
    // Measured on the engine of Qt's PDF module, rendering a page covered by one picture: a picture
    // without a mask is decoded shrunk by 2, 4 or 8 as far as the size it is drawn at allows (a JPEG
    // inside while it is decoded; others are streamed through the scaling row by row, which holds
    // less); one with a mask has its mask decoded whole at the picture's sides (a soft mask 8 bits a
    // pixel, a stencil 1 bit), and draws through about three copies at the size drawn. Beside the
    // pictures it holds 10-15 MiB of its own. A picture drawn larger than the page is cut to it.
    EngineLoad load;
    const PdfPictures page = embedded(index);
    if (!rendered.isValid() || rendered.isEmpty())
        return load;
    constexpr qint64 ownBytes = qint64(16) * 1024 * 1024;
    const auto add = [](qint64 left, qint64 right) { return std::min(beyondAnyMemory, left + right); };
    const auto pixels = [](QSize size) { return qint64(size.width()) * size.height(); };
    for (const EmbeddedPicture& picture : { page.largest, page.largestMasked }) {
        if (!picture.isValid())
            continue;
        const QSize drawn = picture.size.scaled(rendered, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        const int ratio = std::min(
            picture.size.width() / std::max(1, drawn.width()), picture.size.height() / std::max(1, drawn.height()));
        const int shrink = ratio >= 8 ? 8 : ratio >= 4 ? 4 : ratio >= 2 ? 2 : 1;
        const QSize decoded(int((qint64(picture.size.width()) + shrink - 1) / shrink),
            int((qint64(picture.size.height()) + shrink - 1) / shrink));
        const qint64 decodedBytes = bytesNeeded(decoded, QImage::Format_ARGB32);
        const qint64 drawnBytes = bytesNeeded(drawn, QImage::Format_ARGB32);
        const bool masked = picture.mask != EmbeddedPicture::Mask::None;
        const qint64 copies = masked ? add(drawnBytes, add(drawnBytes, drawnBytes)) : drawnBytes;
        const qint64 bytes = add(ownBytes, add(add(decodedBytes, picture.maskBytes()), copies));
        if (bytes > load.bytes) {
            load.decoded = decoded;
            load.decodedBytes = add(decodedBytes, picture.maskBytes());
            load.bytes = bytes;
            const QSize maskSide = picture.maskSize.expandedTo(picture.size);
            load.largest = masked && pixels(maskSide) > pixels(picture.size) ? maskSide : picture.size;
        }
    }
    return load;
}
