/*
 * Turns a JSON page description into a list of typed pages and items that a layout can read.
 * Loading reads the file's bytes, looks for an earlier result with the same path and content, and
 * parses only when there is none. Parsing checks and converts each item with the small read
 * helpers and publishes the pages only once the whole document has passed. Failures go through one
 * method that stores a German message and drops the pages. Finished pages are immutable and held
 * by shared pointers, so several descriptions can use the same ones, while a mutex guards the list
 * of kept results.
 */
#include "layoutdescription.h"

#include "printableitem.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

#include <list>

namespace {

// Checked before reading, so that an oversized file is never pulled into memory.
constexpr qint64 maximumFileSize = 64 * 1024 * 1024;
// Bounds rectangles, paddings and thicknesses, which keeps the conversion from JSON doubles to int
// within range.
constexpr int maximumCoordinate = 1000000;

// "#RRGGBB" as 0x00BBGGRR; "none" as 0xFFFFFFFF. False for anything else.
bool readColor(const QJsonValue& value, unsigned int& color)
{
    // A missing key counts as success and leaves the caller's default colour in place; a key with
    // a non-string value fails further down.
    if (value.isUndefined())
        return true;
    const QString text = value.toString();
    if (text == QLatin1String("none")) {
        color = 0xFFFFFFFF;
        return true;
    }
    if (text.size() != 7 || !text.startsWith(QLatin1Char('#')))
        return false;
    bool ok = false;
    const unsigned int rgb = text.mid(1).toUInt(&ok, 16);
    if (!ok)
        return false;
    // Swaps red and blue: "#FF8000" is read as 0xFF8000 and stored as 0x000080FF.
    color = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    return true;
}

// Expects left, top, right, bottom and writes the result only when all four pass. A missing key
// arrives as an empty array and is refused.
bool readRect(const QJsonValue& value, PI_Rect& rect)
{
    const QJsonArray array = value.toArray();
    if (array.size() != 4)
        return false;
    int coordinates[4];
    for (int index = 0; index < 4; ++index) {
        const QJsonValue coordinate = array.at(index);
        if (!coordinate.isDouble())
            return false;
        const double number = coordinate.toDouble();
        // The range is tested before the fraction is dropped, so -0.5 is refused while 10.9
        // becomes 10.
        if (number < 0 || number > maximumCoordinate)
            return false;
        coordinates[index] = int(number);
    }
    // Equal edges are allowed, so a rectangle may have no width or height.
    if (coordinates[2] < coordinates[0] || coordinates[3] < coordinates[1])
        return false;
    rect = PI_Rect { coordinates[0], coordinates[1], coordinates[2], coordinates[3] };
    return true;
}

// Lenient on purpose of the format: a missing or non-numeric value gives the fallback, and a
// number outside the limits is moved to the nearer one. A weight of 12 with limits 0 and 9 becomes
// 9.
int readInt(const QJsonObject& object, const char* key, int fallback, int minimum, int maximum)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return fallback;
    // Bounding happens while the value is still a double, since converting something like 1e20 to
    // int directly would be undefined.
    return int(qBound(double(minimum), value.toDouble(), double(maximum)));
}

// Only a JSON true counts; the number 1 or the text "true" reads as false.
bool readBool(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toBool(false);
}

// For names and debug texts kept as 8-bit strings; characters outside Latin-1 do not survive this.
// Displayed item texts stay QString and do not pass through here.
std::string latin1(const QString& text)
{
    return text.toLatin1().toStdString();
}

// A description read from a file, with the bytes it was read from.
struct ReadDescription
{
    QString path;
    // Compared in full on each lookup, so an edited file is noticed whatever its time stamp says.
    QByteArray bytes;
    // Kept beside the pages because a hit skips parsing, which is where this flag is otherwise
    // set.
    bool form = false;
    std::shared_ptr<const std::vector<LayoutDescription::Page>> pages;
};

// Every layout of a printout (for the display, for a printer, again after an option changed) reads
// its description anew; the last few are kept, most recent first.
constexpr std::size_t keptDescriptions = 8;
struct ReadDescriptions
{
    // Must be held for every access to the list, including reordering on a hit.
    QMutex mutex;
    std::list<ReadDescription> kept;
};

ReadDescriptions& readDescriptions()
{
    // Built on first use, which the language makes safe when several threads arrive at once.
    static ReadDescriptions descriptions;
    return descriptions;
}

} // namespace

// Before a successful load, or after a failed one, this answers a shared empty list. The reference
// should not be kept across another load or parse, which may release the pages behind it.
const std::vector<LayoutDescription::Page>& LayoutDescription::pages() const
{
    static const std::vector<Page> none;
    return m_pages ? *m_pages : none;
}

// Always answers false, so callers can report and leave in one statement.
bool LayoutDescription::fail(const QString& error)
{
    m_error = error;
    m_pages.reset();
    return false;
}

// The path is used for access and as the key, the display name only for messages. The file is read
// even when its description is kept; a hit saves the parsing, not the reading.
bool LayoutDescription::load(const QString& path, const QString& displayName)
{
    QFile file(path);
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("Datei nicht gefunden: %1").arg(displayName));
    if (file.size() > maximumFileSize)
        return fail(QStringLiteral("Die Datei ist zu groß: %1").arg(displayName));
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Datei kann nicht gelesen werden: %1").arg(displayName));
    const QByteArray bytes = file.readAll();
    // The absolute form lets different relative spellings of one path meet in the same entry.
    const QString key = QFileInfo(path).absoluteFilePath();
    ReadDescriptions& read = readDescriptions();
    {
        const QMutexLocker locker(&read.mutex);
        for (auto known = read.kept.begin(); known != read.kept.end(); ++known) {
            if (known->path != key)
                continue;
            if (known->bytes != bytes) {
                // The content has changed, so the entry is outdated. Leaving the loop at once is
                // required because erasing invalidates the iterator.
                read.kept.erase(known);
                break;
            }
            // Moves the node to the front without copying it; the iterator stays valid for the
            // lines below.
            read.kept.splice(read.kept.begin(), read.kept, known);
            m_error.clear();
            m_form = known->form;
            m_pages = known->pages;
            return true;
        }
    }
    // Runs without the lock, so a long parse does not hold up other threads. Two threads may
    // therefore parse the same file at once and both store a result.
    if (!parse(bytes, displayName))
        return false;
    const QMutexLocker locker(&read.mutex);
    // Reached only after success, so a broken file is parsed again, and its error reported anew,
    // on every load.
    read.kept.push_front({ key, bytes, m_form, m_pages });
    // One entry is added per call, so dropping the last, least recently used one is enough to keep
    // the limit.
    if (read.kept.size() > keptDescriptions)
        read.kept.pop_back();
    return true;
}

// Resets the earlier result first, then builds into a local list, so a failure halfway leaves no
// partial pages. Unknown keys are ignored; unknown types, orientations and alignments are errors.
bool LayoutDescription::parse(const QByteArray& json, const QString& fileName)
{
    m_pages.reset();
    m_form = false;
    m_error.clear();
    if (json.trimmed().isEmpty())
        return fail(QStringLiteral("Die Datei ist leer: %1").arg(fileName));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("Syntaxfehler in %1 bei Zeichen %2.").arg(fileName).arg(parseError.offset));
    // A root that is not an object yields an empty object here and is turned away by the next
    // check.
    const QJsonObject root = document.object();
    if (!document.isObject() || !root.value(QLatin1String("pages")).isArray())
        return fail(QStringLiteral("Keine Seitenbeschreibung (\"pages\") in %1.").arg(fileName));
    m_form = readBool(root, "form");

    const QJsonArray pages = root.value(QLatin1String("pages")).toArray();
    std::vector<Page> parsed;
    parsed.reserve(std::size_t(pages.size()));
    for (int pageIndex = 0; pageIndex < pages.size(); ++pageIndex) {
        const QJsonObject pageObject = pages.at(pageIndex).toObject();
        // Pages and items are counted from 1 in messages.
        const QString where = QStringLiteral("Seite %1").arg(pageIndex + 1);
        if (!pages.at(pageIndex).isObject())
            return fail(QStringLiteral("Ungültige Seite (%1) in %2.").arg(where, fileName));
        Page page;
        const QString orientation = pageObject.value(QLatin1String("orientation")).toString();
        if (orientation == QLatin1String("landscape"))
            page.orientation = PI::Landscape;
        else if (!orientation.isEmpty() && orientation != QLatin1String("portrait"))
            return fail(QStringLiteral("Unbekannte Ausrichtung \"%1\" (%2) in %3.").arg(orientation, where, fileName));
        page.explicitlyEmpty = readBool(pageObject, "explicitlyEmpty");
        // -1 stands for a page without this entry.
        page.editTable = readInt(pageObject, "editTable", -1, -1, 65535);
        page.embeddedForm = readBool(pageObject, "embeddedForm");

        // Declared per page: each page may have one flowing text of its own.
        bool hasFlow = false;
        // A page without items is accepted, since a missing array reads as an empty one.
        const QJsonArray items = pageObject.value(QLatin1String("items")).toArray();
        for (int itemIndex = 0; itemIndex < items.size(); ++itemIndex) {
            // An entry that is no object becomes an empty one and fails below with an empty type
            // name.
            const QJsonObject object = items.at(itemIndex).toObject();
            const QString itemWhere = QStringLiteral("Seite %1, Element %2").arg(pageIndex + 1).arg(itemIndex + 1);
            Item item;
            const QString type = object.value(QLatin1String("type")).toString();
            if (type == QLatin1String("text"))
                item.type = PrintableItem::Text;
            else if (type == QLatin1String("weblink"))
                item.type = PrintableItem::WebLinkText;
            else if (type == QLatin1String("line"))
                item.type = PrintableItem::Line;
            else if (type == QLatin1String("picture"))
                item.type = PrintableItem::Picture;
            else if (type == QLatin1String("hover"))
                item.type = PrintableItem::MouseSensi;
            else if (type == QLatin1String("editable"))
                item.type = PrintableItem::Editable;
            else
                return fail(QStringLiteral("Unbekannter Elementtyp \"%1\" (%2) in %3.").arg(type, itemWhere, fileName));
            // Required for every item type, also for those that draw no text.
            if (!readRect(object.value(QLatin1String("rect")), item.rect))
                return fail(QStringLiteral("Ungültiges Rechteck (%1) in %2.").arg(itemWhere, fileName));
            if (!readColor(object.value(QLatin1String("color")), item.color)
                || !readColor(object.value(QLatin1String("background")), item.background))
                return fail(QStringLiteral("Ungültige Farbe (%1) in %2.").arg(itemWhere, fileName));
            item.repeat = readBool(object, "repeat");

            const QJsonValue debug = object.value(QLatin1String("debug"));
            if (debug.isObject()) {
                const QJsonObject debugObject = debug.toObject();
                // Set by the mere presence of the object, even when it holds no source, line or
                // stack.
                item.hasDebug = true;
                item.debugSource = latin1(debugObject.value(QLatin1String("source")).toString());
                item.debugLine = readInt(debugObject, "line", 0, 0, 65535);
                const QJsonArray stack = debugObject.value(QLatin1String("stack")).toArray();
                for (const QJsonValue& entry : stack) {
                    const QJsonObject entryObject = entry.toObject();
                    item.debugStack.push_back({ latin1(entryObject.value(QLatin1String("text")).toString()),
                        latin1(entryObject.value(QLatin1String("source")).toString()),
                        readInt(entryObject, "line", 0, 0, 65535) });
                }
            }

            switch (item.type) {
            case PrintableItem::Text:
            case PrintableItem::WebLinkText: {
                // Composes letters and their combining marks: u followed by a combining diaeresis
                // becomes a single ü. That keeps one character per letter and gives it a form that
                // code page 1252 can hold.
                item.text = object.value(QLatin1String("text")).toString().normalized(QString::NormalizationForm_C);
                // Without the key the item keeps its default font name; an empty string in the
                // file replaces it.
                if (object.contains(QLatin1String("font")))
                    item.fontName = latin1(object.value(QLatin1String("font")).toString());
                item.fontSize = readInt(object, "size", 100, 0, 32767);
                item.weight = readInt(object, "weight", 4, 0, 9);
                // Packs the switches into bits: italic and clipped together give 0x11. The bit
                // 0x04 is not set from any key.
                item.styleFlags = (readBool(object, "italic") ? 0x01 : 0) | (readBool(object, "underline") ? 0x02 : 0)
                    | (readBool(object, "singleLine") ? 0x08 : 0) | (readBool(object, "clipped") ? 0x10 : 0);
                const QString align = object.value(QLatin1String("align")).toString();
                const QString valign = object.value(QLatin1String("valign")).toString();
                unsigned char horizontal = PI::AlignLeft;
                if (align == QLatin1String("center"))
                    horizontal = PI::AlignCenter;
                else if (align == QLatin1String("right"))
                    horizontal = PI::AlignRight;
                else if (align == QLatin1String("decimal"))
                    horizontal = PI::AlignDecimal;
                else if (!align.isEmpty() && align != QLatin1String("left"))
                    return fail(
                        QStringLiteral("Unbekannte Ausrichtung \"%1\" (%2) in %3.").arg(align, itemWhere, fileName));
                unsigned char vertical = 0;
                if (valign == QLatin1String("bottom"))
                    vertical = 1;
                else if (valign == QLatin1String("center"))
                    vertical = 2;
                else if (!valign.isEmpty() && valign != QLatin1String("top"))
                    return fail(
                        QStringLiteral("Unbekannte Ausrichtung \"%1\" (%2) in %3.").arg(valign, itemWhere, fileName));
                // The horizontal value takes the low four bits and the vertical one the next four,
                // so "bottom" adds 0x10 and "center" adds 0x20.
                item.alignment = horizontal | (vertical << 4);
                item.rotation = readInt(object, "rotation", 0, -360, 360);
                item.link = readBool(object, "link");
                // Negative values are allowed here, unlike the paddings of a line.
                item.padding = readInt(object, "padding", 0, -maximumCoordinate, maximumCoordinate);
                item.decimalOffset = readInt(object, "decimalOffset", 0, -maximumCoordinate, maximumCoordinate);
                // An unknown word is passed over and leaves the default, whereas a wrong alignment
                // stops the parse.
                const QString fit = object.value(QLatin1String("fit")).toString();
                if (fit == QLatin1String("text"))
                    item.fit = Item::FitText;
                else if (fit == QLatin1String("line"))
                    item.fit = Item::FitLine;
                item.flow = readBool(object, "flow");
                if (item.flow) {
                    if (hasFlow)
                        return fail(
                            QStringLiteral("Mehr als ein fließendes Textfeld (%1) in %2.").arg(itemWhere, fileName));
                    hasFlow = true;
                }
                // Defaults to the item's own rectangle, so it is set for each text item; a key
                // that is present but malformed is still an error.
                item.continueRect = item.rect;
                if (object.contains(QLatin1String("continueRect"))
                    && !readRect(object.value(QLatin1String("continueRect")), item.continueRect))
                    return fail(QStringLiteral("Ungültiges Rechteck (%1) in %2.").arg(itemWhere, fileName));
                if (object.value(QLatin1String("breakAt")).toString() == QLatin1String("paragraph"))
                    item.breakAt = PI::BreakAtParagraph;
                break;
            }
            case PrintableItem::Line:
                item.lines = readInt(object, "lines", 1, 1, 100);
                item.thickness = readInt(object, "thickness", 10, 0, maximumCoordinate);
                item.topPadding = readInt(object, "topPadding", 0, 0, maximumCoordinate);
                item.bottomPadding = readInt(object, "bottomPadding", 0, 0, maximumCoordinate);
                item.fontSize = readInt(object, "fontSize", 100, 0, 32767);
                break;
            case PrintableItem::Picture:
                // The name is stored as written; whether such a picture exists is not checked
                // here.
                item.text = object.value(QLatin1String("file")).toString();
                item.formPicture = readBool(object, "formPicture");
                break;
            case PrintableItem::MouseSensi:
                item.target = latin1(object.value(QLatin1String("target")).toString());
                break;
            case PrintableItem::Editable:
                // The key shares the text member with the other types, so the item type decides
                // how that member is to be read.
                item.text = object.value(QLatin1String("key")).toString();
                item.checkBox = readBool(object, "checkBox");
                item.pixelSize = readInt(object, "pixelSize", 353, 1, 100000);
                item.flag = readBool(object, "flag");
                break;
            }
            page.items.push_back(std::move(item));
        }
        parsed.push_back(std::move(page));
    }
    // From here on the pages are const, so copies of the pointer can be read from the kept list
    // and from several descriptions without further locking.
    m_pages = std::make_shared<const std::vector<Page>>(std::move(parsed));
    return true;
}
