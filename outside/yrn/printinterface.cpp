/*
 * Turns a print description into pages, filling its texts from the data tree and asking a
 * rendering device for sizes and text breaks. displayPrintPage and renderFile both lead to layout,
 * which checks its input, loads the description and walks through its page descriptions; one of
 * these yields several pages when a flowing text overflows its box. PlaceholderResolver fills in a
 * text's placeholders, itemText chooses its bytes and makeFontItem builds the item that carries
 * them. New pages gather in a local list and reach m_result only at the end, so a failed call
 * leaves the earlier pages untouched.
 */
#include "printinterface.h"

#include "node.h"
#include "nodetable.h"
#include "yrnfilename.h"
#include "yrnplatform.h"

#include <QStringList>

#include <algorithm>

namespace {

// Deeper nesting of placeholders is taken as plain text.
constexpr int maximumNesting = 16;
// Characters of a flowing text handed to the device at first; enough for a full page of small print.
constexpr qsizetype initialFlowWindow = 8192;

// Takes one step of a path. In a table a number means a row from 1 to 65535; the range is checked
// before the cast because uint16_t(65537) would become row 1. A number outside the range gives
// null and is not tried as a name. In a node that is no table, "3" is looked up as a name.
Node* childOf(Node* node, const QString& segment)
{
    if (!node)
        return nullptr;
    bool isNumber = false;
    const int number = segment.toInt(&isNumber);
    if (isNumber) {
        if (auto* table = dynamic_cast<NodeTable*>(node))
            return number > 0 && number <= 65535 ? table->getRow(uint16_t(number)) : nullptr;
    }
    return node->getNode(YRNPlatform::encode(segment).c_str());
}

// Walks down one segment at a time and gives null at the first one not found. Empty segments are
// dropped, so "/a//b" equals "a/b", and a path without segments gives null, not start. childOf
// catches a null start.
Node* findPath(Node* start, const QString& path)
{
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.isEmpty())
        return nullptr;
    Node* node = start;
    for (const QString& segment : segments) {
        node = childOf(node, segment);
        if (!node)
            return nullptr;
    }
    return node;
}

// Resolves the placeholders of one text.
class PlaceholderResolver
{
public:
    // vars and device are kept as references, so both must outlive the resolver. context may be
    // null; names are then looked up from the root alone.
    PlaceholderResolver(
        Node* root, Node* context, const PrintInterface::RunTimeVars& vars, const IRenderingDevice& device)
        : m_root(root)
        , m_context(context)
        , m_vars(vars)
        , m_device(device)
    { }

    QString resolve(const QString& text, int pageNumber)
    {
        // value() reads the page number from the member, so it must be set before parsing starts.
        m_pageNumber = pageNumber;
        qsizetype position = 0;
        return parse(text, position, 0, false);
    }

private:
    // Reads from position up to the end (or up to the closing brace when nested); position ends
    // behind what was read.
    QString parse(const QString& text, qsizetype& position, int depth, bool nested)
    {
        QString result;
        while (position < text.size()) {
            const QChar character = text.at(position);
            // Doubled braces stand for one brace only outside a placeholder: "{{x}}" gives "{x}".
            // Inside, each closing brace ends one level, so the "}}" of "{a/{b}}" closes two
            // placeholders.
            const bool doubled = !nested && position + 1 < text.size() && text.at(position + 1) == character;
            if (character == QLatin1Char('{') && doubled) {
                result += character;
                position += 2;
            } else if (character == QLatin1Char('}') && doubled) {
                result += character;
                position += 2;
            } else if (character == QLatin1Char('}') && nested) {
                ++position;
                return result;
            } else if (character == QLatin1Char('{') && depth < maximumNesting) {
                const qsizetype start = position;
                ++position;
                // The name is itself parsed, so inner placeholders are replaced before the outer
                // lookup: on page 2, "{rows/{page}}" looks up "rows/2".
                const QString name = parse(text, position, depth + 1, true);
                if (position > text.size() || text.at(position - 1) != QLatin1Char('}')) {
                    // No closing brace: the rest is plain text.
                    result += text.mid(start);
                    position = text.size();
                    return result;
                }
                result += value(name);
            } else {
                result += character;
                ++position;
            }
        }
        // Running out of text inside a placeholder puts position one past the end, which a closed
        // placeholder cannot reach: "{ab" (size 3) ends at 4, "{a}" (size 3) at 3. The caller
        // tests for this before it looks at the last character.
        if (nested)
            position = text.size() + 1;
        return result;
    }

    // The three fixed names win over data nodes of the same name. Other names are tried below the
    // context node first and then below the root. A name found in neither place costs a warning
    // and becomes empty text, so the layout goes on.
    QString value(const QString& name)
    {
        if (name == QLatin1String("page"))
            return QString::number(m_pageNumber);
        if (name == QLatin1String("form"))
            return QString::number(m_vars.formNumber);
        if (name == QLatin1String("person"))
            return QString::number(m_vars.person);
        Node* node = m_context ? findPath(m_context, name) : nullptr;
        if (!node)
            node = findPath(m_root, name);
        if (!node) {
            const std::string message = YRNPlatform::encode(QStringLiteral("Platzhalter ohne Daten: {%1}").arg(name));
            m_device.onRuntimeError(message.c_str(), IRenderingDevice::ErrorWarning);
            return QString();
        }
        return YRNPlatform::decode(node->getValue().getString());
    }

    Node* m_root;
    Node* m_context;
    const PrintInterface::RunTimeVars& m_vars;
    const IRenderingDevice& m_device;
    int m_pageNumber = 0;
};

// Code page 1252 when the text fits it, else the 0xBF marker and UTF-8; a text that begins with
// the 0xBF of its own ("¿") is marked too, so that it is not taken for the marker.
std::string itemText(const QString& text)
{
    // Decoding the bytes again shows whether the encoding lost anything. The comparison uses the
    // composed form, so a text whose accents are separate characters still passes if its bytes
    // decode to the composed text.
    const std::string bytes = YRNPlatform::encode(text);
    if ((bytes.empty() || bytes.front() != '\xBF')
        && YRNPlatform::decode(bytes) == text.normalized(QString::NormalizationForm_C))
        return bytes;
    const QByteArray utf8 = text.toUtf8();
    std::string marked(1, '\xBF');
    marked.append(utf8.constData(), size_t(utf8.size()));
    return marked;
}

// The first characters of the rest up to the window's size; a pair of surrogates stays whole.
QString windowOf(const QString& rest, qsizetype window)
{
    // With a window of 10 and a high surrogate at index 9, the window grows to 11 to take in the
    // second half. Cutting between the two would leave an invalid character on both sides.
    if (window < rest.size() && window > 0 && rest.at(window - 1).isHighSurrogate())
        ++window;
    return rest.left(window);
}

void copyDebugInfo(const LayoutDescription::Item& source, PrintableItem& item)
{
    if (!source.hasDebug)
        return;
    std::vector<DebugInfo::StackEntry> stack;
    for (const auto& entry : source.debugStack)
        stack.push_back({ entry.text, entry.source, entry.line });
    item.setDebugInfo(DebugInfo(source.debugSource, uint16_t(source.debugLine), stack));
}

// Sets what both text types share except the text itself, which layout adds afterwards. The
// rectangle is the one for the first page; layout replaces it on continuation pages.
std::unique_ptr<PrintableFontItem> makeFontItem(
    const LayoutDescription::Item& source, const PrintInterface::RunTimeVars& vars, bool form)
{
    auto item = std::make_unique<PrintableFontItem>(source.type);
    item->setItemRect(source.rect);
    item->setItemColor(source.color);
    PI_ItemStyle style { source.styleFlags, source.weight };
    // Only lighter weights are raised to bold: 4 becomes 7, while the black weights 8 and 9 stay
    // as they are.
    if (form && vars.boldFontInForm && style.weight < 7)
        style.weight = 7;
    item->setItemStyle(style);
    item->setFontName(source.fontName);
    item->setFontSize(int16_t(source.fontSize));
    item->setAlignment(source.alignment);
    item->setRotation(source.rotation);
    item->setSensiHyperlink(source.link);
    item->setHorizontalPadding(source.padding);
    item->setDecimalOffset(source.decimalOffset);
    item->setItemBackGroundColor(source.background);
    copyDebugInfo(source, *item);
    return item;
}

} // namespace

PrintInterface::PrintInterface(QObject*) { }

PrintInterface::~PrintInterface() = default;

// The pointer is stored even when it is null. Layout still works then, but placeholders other than
// page, form and person come out empty with a warning.
bool PrintInterface::setRootNode(Node* root)
{
    m_root = root;
    return root != nullptr;
}

// Returns false so that a caller can store the error and leave in one statement.
bool PrintInterface::fail(const QString& error)
{
    m_lastError = YRNPlatform::encode(error);
    return false;
}

bool PrintInterface::displayPrintPage(const char* frbFile, IRenderingDevice* device, RunTimeVars* vars, bool firstUnit,
    int firstPage, int lastPage, int pageNumberOffset)
{
    return layout(frbFile, device, vars, firstUnit, firstPage, lastPage, pageNumberOffset);
}

// Not appending means a fresh result; 1 and -1 select all pages, and printed numbers get no
// offset.
bool PrintInterface::renderFile(const RenderFileInfo& info)
{
    return layout(info.fileName, info.device, info.vars, !info.append, 1, -1, 0);
}

bool PrintInterface::layout(const char* frbFile, IRenderingDevice* device, RunTimeVars* vars, bool fresh, int firstPage,
    int lastPage, int pageNumberOffset)
{
    // Cleared first, so that an error of an earlier call does not outlast a successful one. The
    // checks that follow leave before onBeginRendering, so the device hears nothing of a call that
    // fails in them.
    m_lastError.clear();
    if (!device)
        return fail(QStringLiteral("Kein Ausgabegerät für die Druckbeschreibung."));
    const std::string fileName = frbFile ? frbFile : "";
    if (fileName.empty())
        return fail(QStringLiteral("Keine Druckbeschreibung angegeben."));
    const QString displayName = YRNPlatform::decode(fileName);
    const std::string fullPath = YRNFileName(fileName).getFullPath();
    LayoutDescription description;
    if (fullPath.empty())
        return fail(QStringLiteral("Datei nicht gefunden: %1").arg(displayName));
    if (!description.load(YRNPlatform::decode(fullPath), displayName))
        return fail(description.errorString());

    // Stands in when the caller passes no values. It is declared at this level because the
    // resolver keeps a reference to it until the last page is done.
    RunTimeVars defaults;
    const RunTimeVars& values = vars ? *vars : defaults;
    Node* context = nullptr;
    if (!values.contextNodeName.empty())
        context = findPath(m_root, YRNPlatform::decode(values.contextNodeName));
    PlaceholderResolver resolver(m_root, context, values, *device);

    // The pages are built aside and join the result only when the whole description succeeded.
    std::vector<std::unique_ptr<PageLayout>> pages;
    // A fresh start counts from 0 although the old pages are still in m_result; they are cleared
    // only after success.
    const int pagesBefore = fresh ? 0 : m_result.getPageCount();
    int descriptionPage = 0;
    // Each call starts from portrait, so the device is told of a change at the first landscape
    // page but not at leading portrait pages.
    PI::PageOrientation orientation = PI::Portrait;
    device->onBeginRendering();
    for (const LayoutDescription::Page& pageSource : description.pages()) {
        if (pageSource.orientation != orientation) {
            orientation = pageSource.orientation;
            device->onOrientationChanged(orientation);
        }
        device->getPageSize(orientation);
        // These variables carry one flowing text across the pages of one page description; they
        // start anew with the next one.
        const LayoutDescription::Item* flowSource = nullptr;
        QString flowRest;
        bool flowStarted = false;
        bool continuation = false;
        do {
            // Pages outside the requested range count towards the limit too. onEndRendering is
            // called before leaving, so that each onBeginRendering has its counterpart.
            if (++descriptionPage > maximumPages) {
                device->onEndRendering();
                return fail(QStringLiteral("Zu viele Seiten in %1.").arg(displayName));
            }
            const bool inRange = descriptionPage >= firstPage && (lastPage == -1 || descriptionPage <= lastPage);
            // Counts pages kept, not pages of the description: with 4 pages from earlier calls, 2
            // kept so far and an offset of 10, the next page prints as 17.
            const int printedNumber = pagesBefore + int(pages.size()) + 1 + pageNumberOffset;
            auto page = std::make_unique<PageLayout>(
                orientation, pageSource.explicitlyEmpty, pageSource.editTable, pageSource.embeddedForm);
            for (const LayoutDescription::Item& source : pageSource.items) {
                // A continuation page holds only the flowing text and the items marked to repeat,
                // such as a heading wanted on each page.
                if (continuation && !source.repeat && !source.flow)
                    continue;
                switch (source.type) {
                case PrintableItem::Text:
                case PrintableItem::WebLinkText: {
                    auto item = makeFontItem(source, values, description.isForm());
                    if (source.flow) {
                        flowSource = &source;
                        // Placeholders of a flowing text are resolved on the page where it starts,
                        // so "{page}" in it shows that page's number on the continuation pages as
                        // well.
                        if (!flowStarted) {
                            // Composed once, so that the device's positions, which count the
                            // characters of the text it is given, count those of the rest.
                            flowRest
                                = resolver.resolve(source.text, printedNumber).normalized(QString::NormalizationForm_C);
                            flowStarted = true;
                        }
                        if (continuation)
                            item->setItemRect(source.continueRect);
                        // The device lays out the text it is given: a window of the rest that
                        // more than fills the box keeps long texts linear. A window that fits
                        // as a whole is doubled until it overflows or holds the whole rest.
                        // The device measures the text as the box draws it: in code page 1252
                        // when it fits, else marked UTF-8.
                        qsizetype window = initialFlowWindow;
                        int split = 0;
                        int next = 0;
                        int length = 0;
                        bool restFits = false;
                        // For a rest of 20000 characters whose windows keep fitting, the window
                        // grows from 8192 to 16384 and then 32768, which holds the whole rest and
                        // ends the loop.
                        while (true) {
                            const QString part = windowOf(flowRest, window);
                            const std::string bytes = itemText(part);
                            length = int(part.size());
                            restFits = part.size() >= flowRest.size();
                            split = 0;
                            next = 0;
                            device->splitText(bytes.c_str(), item.get(), source.breakAt, split, next, nullptr);
                            // When breaking only at paragraphs finds no place, because the first
                            // paragraph is taller than the box, the text is broken after any line
                            // instead, so that a long paragraph still moves on.
                            if ((split <= 0 && next <= 0 && length > 0) && source.breakAt != PI::BreakAnyLine)
                                device->splitText(bytes.c_str(), item.get(), PI::BreakAnyLine, split, next, nullptr);
                            const bool wholeWindowFits = next <= 0 && split >= length;
                            if (!wholeWindowFits || restFits)
                                break;
                            window *= 2;
                        }
                        // The device's positions are held within the window. With split 40 and
                        // next 42, characters 0 to 39 are drawn here, 40 and 41 are dropped and
                        // the rest starts at 42. Each pass thus uses up at least one character or
                        // clears the rest, which lets the page loop end.
                        split = std::clamp(split, 0, length);
                        next = std::clamp(next, 0, length);
                        // Tested before the case where nothing fits, because an empty text also
                        // gives split 0 and next 0 and must not raise the warning.
                        if (restFits && next == 0 && split >= length) {
                            item->setItemText(itemText(flowRest));
                            flowRest.clear();
                        } else if (split <= 0 && next <= 0) {
                            // Not even one line fits: the rest stays in this box, cut off.
                            device->onRuntimeError(
                                YRNPlatform::encode(QStringLiteral("Text passt nicht in das Textfeld.")).c_str(),
                                IRenderingDevice::ErrorWarning);
                            item->setItemText(itemText(flowRest));
                            flowRest.clear();
                        } else {
                            item->setItemText(itemText(flowRest.left(split)));
                            flowRest = flowRest.mid(next > 0 ? next : split);
                        }
                    } else {
                        item->setItemText(itemText(resolver.resolve(source.text, printedNumber)));
                    }
                    // Fitting changes only the bottom edge: with y1 at 1000 and a measured height
                    // of 450, y2 becomes 1450. The text must be set before this, since FitText
                    // measures it; FitLine uses the font height alone. Negative heights count as
                    // 0, so the box never turns upside down.
                    if (source.fit == LayoutDescription::Item::FitText) {
                        PI_Point size;
                        device->getTextSize(item->getItemText(), item.get(), size);
                        PI_Rect rect = item->getItemRect();
                        rect.y2 = rect.y1 + std::max(0, size.y);
                        item->setItemRect(rect);
                    } else if (source.fit == LayoutDescription::Item::FitLine) {
                        PI_Rect rect = item->getItemRect();
                        rect.y2 = rect.y1 + std::max(0, device->getFontHeight(item.get()));
                        item->setItemRect(rect);
                    }
                    page->addItem(std::move(item));
                    break;
                }
                case PrintableItem::Line: {
                    auto item = std::make_unique<PrintItemLine>();
                    item->setItemRect(source.rect);
                    item->setItemColor(source.color);
                    item->setLinesCount(source.lines);
                    item->setLineThickness(source.thickness);
                    item->setPadding(source.topPadding, source.bottomPadding);
                    item->setFontSize(int16_t(source.fontSize));
                    copyDebugInfo(source, *item);
                    page->addItem(std::move(item));
                    break;
                }
                case PrintableItem::Picture: {
                    auto item = std::make_unique<PrintItemPicture>();
                    item->setItemRect(source.rect);
                    item->setItemText(itemText(resolver.resolve(source.text, printedNumber)));
                    // Text and form-picture flag are set before the size is asked for, because the
                    // device gets the item itself to find the picture.
                    item->setItemStyle(PI_ItemStyle { static_cast<unsigned char>(source.formPicture ? 1 : 0), 4 });
                    const PI_Point size = device->getPictureSize(item.get());
                    // A size of 0 by 0 is taken as a missing picture. This is only a warning: the
                    // item still goes on the page.
                    if (size.x == 0 && size.y == 0) {
                        const QString message = QStringLiteral("Bild nicht gefunden: %1").arg(source.text);
                        device->onRuntimeError(YRNPlatform::encode(message).c_str(), IRenderingDevice::ErrorWarning);
                    }
                    copyDebugInfo(source, *item);
                    page->addItem(std::move(item));
                    break;
                }
                case PrintableItem::MouseSensi: {
                    auto item = std::make_unique<PrintItemMouseSensi>();
                    item->setItemRect(source.rect);
                    item->setTarget(source.target);
                    copyDebugInfo(source, *item);
                    page->addItem(std::move(item));
                    break;
                }
                case PrintableItem::Editable: {
                    auto item = std::make_unique<PrintItemEditable>();
                    item->setItemRect(source.rect);
                    item->setItemColor(source.color);
                    // Placeholders are not resolved here; braces in the description's text stay as
                    // they are.
                    item->setItemText(YRNPlatform::encode(source.text));
                    item->setCheckBox(source.checkBox);
                    item->setPixelSize(source.pixelSize);
                    item->setFlag(source.flag);
                    copyDebugInfo(source, *item);
                    page->addItem(std::move(item));
                    break;
                }
                default:
                    break;
                }
            }
            // Pages before firstPage or after lastPage are laid out all the same, since a flowing
            // text must be used up to know where the next page begins. Only here are they dropped.
            if (inRange)
                pages.push_back(std::move(page));
            continuation = true;
        } while (flowSource && !flowRest.isEmpty());
    }
    device->onEndRendering();

    // Nothing can fail from here on, so the old pages may go now.
    if (fresh)
        m_result.clear();
    // The first description of a result decides the form flag; appended ones can only switch it
    // on. A plain description added to a form leaves it a form.
    if (fresh || m_result.getPageCount() == 0)
        m_result.setForm(description.isForm());
    else if (description.isForm())
        m_result.setForm(true);
    for (auto& page : pages)
        m_result.addPage(std::move(page));
    return true;
}
