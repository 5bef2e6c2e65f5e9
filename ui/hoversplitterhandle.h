#pragma once

#include <QSplitterHandle>
#include <QVariantAnimation>

// A splitter handle that fades in when the mouse enters it and fades out when it leaves. It paints
// only when the palette's Window brush holds a gradient: that gradient with a grip of five dots.
class HoverSplitterHandle : public QSplitterHandle
{
    Q_OBJECT

public:
    enum HoverState
    {
        FadingIn = 0,
        Shown = 1,
        FadingOut = 2,
        Hidden = 3
    };

    HoverSplitterHandle(Qt::Orientation orientation, QSplitter* parent);

    int hoverState() const { return m_hoverState; }
    bool isPressed() const { return m_pressed; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private Q_SLOTS:
    void goInvisible();
    void goVisible();
    void stateChangeComplete();
    void updateContentsMargins();

private:
    QVariantAnimation m_animation;
    int m_hoverState = Hidden;
    bool m_pressed = false;
};
