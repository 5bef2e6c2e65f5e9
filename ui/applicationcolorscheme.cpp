/*
 * Turns colour names into colours and puts them into widget palettes. A request enters color(),
 * which answers from the cache or asks the main file and then the additional one through
 * lookupColor(); that follows names from definition to definition with resolveReference(). The
 * override colour doubles as the sign for "not found" between these steps. The palette setters
 * change a copy of the widget's palette and hand it back, and the static helpers need no loaded
 * file.
 */
#include "applicationcolorscheme.h"

#include "directorysymbols.h"
#include "inifile.h"

#include <QDebug>
#include <QGuiApplication>
#include <QStringList>
#include <QWidget>

namespace {

constexpr QLatin1String settingsSection("Settings");
constexpr QLatin1String applicationColorsSection("ApplicationColors");
constexpr QLatin1String colorDefinitionsSection("ColorDefs");
// Counting starts at 0, so a chain may read up to 21 definitions before it is given up as
// circular.
constexpr int maximumReferenceDepth = 20;

// A decimal triple r,g,b; each part keeps its low 8 bits.
bool parseTriple(const QString& value, QColor& color)
{
    const QStringList parts = value.split(QLatin1Char(','));
    if (parts.size() != 3)
        return false;
    int channels[3] = {};
    for (int index = 0; index < 3; ++index) {
        bool ok = false;
        const short channel = parts.at(index).trimmed().toShort(&ok);
        if (!ok)
            return false;
        // 256 becomes 0 and -1 becomes 255; a number outside the range of a short has already
        // failed in toShort().
        channels[index] = channel & 0xff;
    }
    color = QColor(channels[0], channels[1], channels[2]);
    return true;
}

// Two hexadecimal digits at the position; signs, blanks and "0x" are not digits.
bool parseHexPair(const QString& text, int position, int& value)
{
    value = 0;
    // The caller makes sure that both positions lie inside the text, since at() does not allow an
    // index past the end.
    for (int index = position; index < position + 2; ++index) {
        const char16_t character = text.at(index).toLower().unicode();
        int nibble = -1;
        if (character >= u'0' && character <= u'9')
            nibble = character - u'0';
        else if (character >= u'a' && character <= u'f')
            nibble = character - u'a' + 10;
        if (nibble < 0)
            return false;
        // "1f" gives 1 and then 1 * 16 + 15 = 31.
        value = value * 16 + nibble;
    }
    return true;
}

} // namespace

ApplicationColorScheme* ApplicationColorScheme::instance()
{
    static ApplicationColorScheme scheme;
    return &scheme;
}

ApplicationColorScheme::ApplicationColorScheme()
{
    load(QStringLiteral("ColorDefs.ini"));
}

ApplicationColorScheme::~ApplicationColorScheme() = default;

// The constructor is the sole caller, so the cache is still empty here and needs no clearing.
void ApplicationColorScheme::load(const QString& fileName)
{
    m_fileName = fileName;
    m_mainFile.reset();
    m_mainFile = std::make_unique<IniFile>(DirectorySymbols::applicationPath(fileName), false);
    m_overrideColor = QColor(
        m_mainFile->getString(settingsSection, QStringLiteral("OverrideDefaultColor"), QStringLiteral("#00fe00")));
    m_cacheResetable = m_mainFile->getInt(settingsSection, QStringLiteral("CacheResetable"), 0) != 0;
}

QColor ApplicationColorScheme::color(const QString& name)
{
    // The operator inserts an invalid colour for a new name, which counts as not cached. The
    // reference stays good only while nothing else is inserted into the hash, so the lookups below
    // must not touch m_cache.
    QColor& cached = m_cache[name];
    if (cached.isValid())
        return cached;

    QColor result = lookupColor(*m_mainFile, name, m_overrideColor);
    // A main-file colour equal to the override colour counts as missing too: the additional file
    // is asked.
    if (result == m_overrideColor && m_additionalFile)
        result = lookupColor(*m_additionalFile, name, m_overrideColor);
    // The fallback is never cached, so a definition that appears later is still found.
    if (result != m_overrideColor)
        cached = result;
    return result;
}

bool ApplicationColorScheme::loadAdditionalDefinitions(const QString& fileName)
{
    // The first additional file stays for good. The cache needs no clearing, because names the
    // main file lacked were never stored in it.
    if (m_additionalFile)
        return false;
    m_additionalFile = std::make_unique<IniFile>(DirectorySymbols::applicationPath(fileName), false);
    return true;
}

void ApplicationColorScheme::clearCache()
{
    // Without a nonzero CacheResetable in the main colour file the call does nothing, and cached
    // colours last as long as the process.
    if (m_cacheResetable)
        m_cache.clear();
}

QColor ApplicationColorScheme::lookupColor(IniFile& file, const QString& name, const QColor& fallback) const
{
    const QString value = file.getString(applicationColorsSection, name, QString());
    if (value.isEmpty())
        return fallback;
    // QColor reads eight digits as #AARRGGBB, alpha first, whereas parseHexColor() and
    // colorToString() put alpha last.
    if (value.startsWith(QLatin1Char('#')))
        return QColor(value);
    // Any other value is taken as a key of [ColorDefs] in the same file, so a triple written
    // directly in [ApplicationColors] is looked up as a name, and a reference never crosses into
    // the other file.
    const QColor resolved = resolveReference(file, value, 0);
    return resolved.isValid() ? resolved : fallback;
}

QColor ApplicationColorScheme::resolveReference(IniFile& file, const QString& reference, int depth) const
{
    const QString value = file.getString(colorDefinitionsSection, reference, QString());
    if (value.isEmpty()) {
        qDebug().noquote() << "Could not resolve color value:" << reference;
        return QColor();
    }
    if (value.startsWith(QLatin1Char('#')))
        return QColor(value);
    QColor triple;
    if (parseTriple(value, triple))
        return triple;
    // What is neither "#" nor a triple is the next name: with Accent=Base and Base=0,128,255 the
    // reference "Accent" reads "Base" at depth 0 and finds the triple at depth 1.
    if (depth != maximumReferenceDepth)
        return resolveReference(file, value, depth + 1);
    qDebug().noquote() << "Possible circular reference detected while loading color:" << value;
    return QColor();
}

void ApplicationColorScheme::applyColorSet(QWidget* widget, const QString& prefix)
{
    if (!widget)
        return;
    // One row ties a name suffix to its place in the palette; group is ignored where allGroups is
    // set.
    struct Member
    {
        const char* suffix;
        bool allGroups;
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
    };
    // No two rows write the same role and group, so their order does not matter.
    static const Member members[] = {
        { "-bkg", false, QPalette::Inactive, QPalette::Button },
        { "-bkg-h", false, QPalette::Active, QPalette::Button },
        { "-bkg-d", false, QPalette::Disabled, QPalette::Button },
        { "-bkg-a", true, QPalette::All, QPalette::Shadow },
        { "-txt", false, QPalette::Inactive, QPalette::ButtonText },
        { "-txt-h", false, QPalette::Active, QPalette::ButtonText },
        { "-txt-d", false, QPalette::Disabled, QPalette::ButtonText },
        { "-txt-a", true, QPalette::All, QPalette::BrightText },
        { "-frm", false, QPalette::Inactive, QPalette::Dark },
        { "-frm-h", false, QPalette::Active, QPalette::Dark },
        { "-frm-d", false, QPalette::Disabled, QPalette::Dark },
        { "-frm-a", true, QPalette::All, QPalette::Light },
        { "-frm-f", true, QPalette::All, accentRole },
    };
    QPalette palette = widget->palette();
    for (const Member& member : members) {
        // The prefix "Button" asks for "Button-bkg", "Button-bkg-h" and so on; a member without a
        // definition is painted in the override colour instead of keeping the widget's old one.
        const QBrush brush(color(prefix + QLatin1String(member.suffix)));
        if (member.allGroups)
            palette.setBrush(member.role, brush);
        else
            palette.setBrush(member.group, member.role, brush);
    }
    widget->setPalette(palette);
}

void ApplicationColorScheme::setPaletteColor(const QString& name, QWidget* widget, QPalette::ColorRole role)
{
    setPaletteBrush(widget, role, color(name));
}

void ApplicationColorScheme::setPaletteColor(
    const QString& name, QWidget* widget, QPalette::ColorGroup group, QPalette::ColorRole role)
{
    setPaletteBrush(widget, group, role, color(name));
}

QColor ApplicationColorScheme::parseHexColor(const QString& text, const QColor& fallback)
{
    // The length check keeps every digit pair in range: the last pair starts at 5 of 7 characters
    // or at 7 of 9. "#1f800040" gives red 31, green 128, blue 0 and alpha 64.
    if (text.size() != 9 && text.size() != 7)
        return fallback;
    int red = 0;
    int green = 0;
    int blue = 0;
    int alpha = 255;
    if (!parseHexPair(text, 1, red) || !parseHexPair(text, 3, green) || !parseHexPair(text, 5, blue))
        return fallback;
    if (text.size() == 9 && !parseHexPair(text, 7, alpha))
        return fallback;
    return QColor(red, green, blue, alpha);
}

QString ApplicationColorScheme::colorToString(const QColor& color)
{
    if (!color.isValid())
        return QString();
    if (color.alpha() == 255)
        return QString::asprintf("#%02x%02x%02x", color.red(), color.green(), color.blue());
    // The alpha goes last, so parseHexColor() reads the text back to the same 8-bit channels.
    return QString::asprintf("#%02x%02x%02x%02x", color.red(), color.green(), color.blue(), color.alpha());
}

void ApplicationColorScheme::setPaletteBrush(QWidget* widget, QPalette::ColorRole role, const QColor& color)
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    // Without a group the brush goes to the active, inactive and disabled state alike.
    palette.setBrush(role, QBrush(color));
    widget->setPalette(palette);
}

void ApplicationColorScheme::setPaletteBrush(
    QWidget* widget, QPalette::ColorGroup group, QPalette::ColorRole role, const QColor& color)
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    palette.setBrush(group, role, QBrush(color));
    widget->setPalette(palette);
}

void ApplicationColorScheme::setBackgroundColor(QWidget* widget, const QColor& color)
{
    // Checked here as well, because backgroundRole() is called on the widget before
    // setPaletteBrush() could test it.
    if (!widget)
        return;
    setPaletteBrush(widget, widget->backgroundRole(), color);
}

void ApplicationColorScheme::setForegroundColor(QWidget* widget, const QColor& color)
{
    if (!widget)
        return;
    setPaletteBrush(widget, widget->foregroundRole(), color);
}

void ApplicationColorScheme::setBackgroundBrush(QWidget* widget, const QBrush& brush)
{
    if (!widget)
        return;
    // Works on the palette directly, since setPaletteBrush() takes a plain colour and would lose a
    // gradient or texture.
    QPalette palette = widget->palette();
    palette.setBrush(widget->backgroundRole(), brush);
    widget->setPalette(palette);
}

QColor ApplicationColorScheme::applicationPaletteColor(QPalette::ColorRole role)
{
    return QGuiApplication::palette().color(role);
}

QColor ApplicationColorScheme::overlayColor(int kind)
{
    // Kinds 0 and 1 are white at about 88 and 50 percent opacity, 2 and 3 black at about 25 and
    // 50; other kinds give an invalid colour.
    switch (kind) {
    case 0:
        return QColor(255, 255, 255, 224);
    case 1:
        return QColor(255, 255, 255, 128);
    case 2:
        return QColor(0, 0, 0, 64);
    case 3:
        return QColor(0, 0, 0, 128);
    default:
        return QColor();
    }
}

QLinearGradient ApplicationColorScheme::linearGradient(int x, int y, const QColor& start, const QColor& end)
{
    QLinearGradient gradient(0, 0, x, y);
    // In this mode the coordinates are fractions of the painted object's box, so (1, 0) runs
    // across its full width whatever its size.
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, start);
    gradient.setColorAt(1, end);
    return gradient;
}

QLinearGradient ApplicationColorScheme::horizontalGradient(const QColor& start, const QColor& end)
{
    return linearGradient(1, 0, start, end);
}

QLinearGradient ApplicationColorScheme::verticalGradient(const QColor& start, const QColor& end)
{
    return linearGradient(0, 1, start, end);
}

QColor ApplicationColorScheme::mixColors(const QColor& first, int firstPercent, const QColor& second, int secondPercent)
{
    // The channel is taken modulo 256 into the range 0..255, also for negative percentages.
    const auto mix = [&](int firstChannel, int secondChannel) {
        // The percentages need not add up to 100, and the division drops the fraction: 50 percent
        // each of 255 and 0 gives 127.
        const int value = (firstPercent * firstChannel + secondPercent * secondChannel) / 100;
        // A sum of 300 wraps to 44; the remainder of -10 is -10 in C++, so adding 256 brings it to
        // 246.
        return ((value % 256) + 256) % 256;
    };
    // Alpha is not mixed; the result is opaque.
    return QColor(mix(first.red(), second.red()), mix(first.green(), second.green()), mix(first.blue(), second.blue()));
}
