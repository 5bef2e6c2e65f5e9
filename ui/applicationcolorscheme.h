#pragma once

#include <QBrush>
#include <QColor>
#include <QHash>
#include <QLinearGradient>
#include <QPalette>
#include <QString>

#include <memory>

class IniFile;
class QWidget;

// Every colour of the user interface by name, from the colour file "ColorDefs.ini" in the program's
// base directory (and an optional additional file). A name that no file defines yields one
// conspicuous fallback colour, [Settings] OverrideDefaultColor, so missing definitions show on screen.
//
// [ApplicationColors] maps a colour name to a "#" colour or to the name of a definition in
// [ColorDefs]; a definition is a "#" colour, a decimal triple r,g,b or the name of another definition.
class ApplicationColorScheme
{
public:
    // The palette role that carries a colour set's focus frame ("-frm-f"). Qt 6.4 has no Accent
    // role; there the frame colour rides on LinkVisited, which no style paints buttons with.
    // Widgets that paint the focus frame read this role, never QPalette::Accent directly.
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    static constexpr QPalette::ColorRole accentRole = QPalette::Accent;
#else
    static constexpr QPalette::ColorRole accentRole = QPalette::LinkVisited;
#endif

    static ApplicationColorScheme* instance();

    ~ApplicationColorScheme();
    ApplicationColorScheme(const ApplicationColorScheme&) = delete;
    ApplicationColorScheme& operator=(const ApplicationColorScheme&) = delete;

    QColor color(const QString& name);
    // Opens a second colour file (once per process) that is asked for names the main file lacks.
    bool loadAdditionalDefinitions(const QString& fileName);
    void clearCache();
    QColor overrideColor() const
    {
        return m_overrideColor;
    }

    // Writes the members of a colour set into the widget's palette: Inactive takes the plain members,
    // Active the "-h" ones, Disabled the "-d" ones; "-a" and "-frm-f" go to roles of all groups.
    void applyColorSet(QWidget* widget, const QString& prefix);
    void setPaletteColor(const QString& name, QWidget* widget, QPalette::ColorRole role);
    void setPaletteColor(const QString& name, QWidget* widget, QPalette::ColorGroup group, QPalette::ColorRole role);

    // "#RRGGBBAA" (alpha last) or "#RRGGBB"; the first character is not examined.
    static QColor parseHexColor(const QString& text, const QColor& fallback);
    // "#rrggbb" for an opaque colour, "#rrggbbaa" otherwise, empty for an invalid one.
    static QString colorToString(const QColor& color);
    static void setPaletteBrush(QWidget* widget, QPalette::ColorRole role, const QColor& color);
    static void setPaletteBrush(
        QWidget* widget, QPalette::ColorGroup group, QPalette::ColorRole role, const QColor& color);
    static void setBackgroundColor(QWidget* widget, const QColor& color);
    static void setForegroundColor(QWidget* widget, const QColor& color);
    static void setBackgroundBrush(QWidget* widget, const QBrush& brush);
    static QColor applicationPaletteColor(QPalette::ColorRole role);
    static QColor overlayColor(int kind);
    static QLinearGradient linearGradient(int x, int y, const QColor& start, const QColor& end);
    static QLinearGradient horizontalGradient(const QColor& start, const QColor& end);
    static QLinearGradient verticalGradient(const QColor& start, const QColor& end);
    static QColor mixColors(const QColor& first, int firstPercent, const QColor& second, int secondPercent);

private:
    ApplicationColorScheme();

    void load(const QString& fileName);
    QColor lookupColor(IniFile& file, const QString& name, const QColor& fallback) const;
    QColor resolveReference(IniFile& file, const QString& reference, int depth) const;

    bool m_cacheResetable = false;
    QColor m_overrideColor;
    // Keyed by the name exactly as asked: names differing in case are cached separately.
    QHash<QString, QColor> m_cache;
    std::unique_ptr<IniFile> m_mainFile;
    std::unique_ptr<IniFile> m_additionalFile;
    QString m_fileName;
};
