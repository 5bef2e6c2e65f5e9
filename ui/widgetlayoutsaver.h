#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class IniFile;
class QScreen;
class QWidget;

// Stores a window's position, size and state under a section of the settings and puts the window
// back there later, kept inside the available area of a screen that still exists. Values go to the
// configuration registry, or to an ini document when one is set.
//
// Keys: "X", "Y" (top-left of the window frame), "W", "H" (client size), "MinMax" (0 normal,
// 1 minimised, 2 maximised, -1 state not stored; 3 centred and 4 centred after scaling, read only).
// Values are device-independent pixels as the window has them.
//
// Callers make one on the stack when saving or restoring.
class WidgetLayoutSaver
{
public:
    // The frame's top-left with the client size, and the MinMax value.
    struct State
    {
        QRect rect;
        int minMax = 0;
    };

    explicit WidgetLayoutSaver(QWidget* widget);
    virtual ~WidgetLayoutSaver();

    void setIniFile(IniFile* ini);

    void save(const QString& section, bool storeState);
    // False, widget untouched, without a widget or when nothing is stored under the section.
    bool restore(const QString& section, bool allowMaximize, bool allowMinimize);
    // Fits the rectangle into the available area of its screen and shows the widget accordingly.
    // A minimised or maximised state whose flag is false changes nothing at all.
    void apply(const State& state, bool allowMaximize, bool allowMinimize);
    void centerWithDefaultSize(const QSize& defaultSize, const QSize& margin, QScreen* screen);

    // (-1, -1) when nothing is stored under the section.
    QPoint readPosition(const QString& section);
    QSize readSize(const QString& section);
    State currentState() const;

    // The frame's size beyond the client area.
    QSize frameExtent() const;
    // The frame's top-left and the client size; the normal geometry while maximised, minimised or
    // hidden.
    QRect currentGeometry() const;

    int readInt(const QString& section, const QString& key, int defaultValue);
    void writeInt(const QString& section, const QString& key, int value);

private:
    QScreen* screenFor(const QPoint& point) const;
    bool hasStoredState(const QString& section);

    QWidget* m_widget;
    IniFile* m_iniFile = nullptr;
};
