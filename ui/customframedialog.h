#pragma once

#include <QDialog>

class StopEventsWidget;
class TitleWidget;

// The base of every framed dialog: a dialog without the window system's frame that paints its own
// soft shadow in a 5-pixel margin, carries its own title bar above a content area and can be moved by
// dragging and, when built resizable, resized at its borders.
//
// Subclasses set their layout on contentWidget() and may put widgets at the ends of titleWidget().
class CustomFrameDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CustomFrameDialog(QWidget* parent = nullptr, bool resizable = false);

    QWidget* contentWidget() const;
    TitleWidget* titleWidget() const;

    // Whether the window system blends a translucent window with what lies beneath it. Without a
    // compositing manager on X11 the transparent parts of the shadow margin show black, so the
    // dialogs only ask for a translucent background when this is true. Tests may set the answer.
    static bool windowSystemBlends();
    static void setWindowSystemBlends(bool blends);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    StopEventsWidget* m_contentWidget = nullptr;
    TitleWidget* m_titleWidget = nullptr;
};
