#pragma once

#include <QPixmap>
#include <QPushButton>

class QTimer;

// A push button that paints itself: its text centred, an optional pixmap at each end (each with its
// own hover variant) and, while the mouse is over it, a dark fill. The header's login button.
// No style primitives are drawn: no frame, no focus or pressed look.
class HoverPushButton : public QPushButton
{
    Q_OBJECT

public:
    HoverPushButton(const QIcon& icon, const QString& text, QWidget* parent = nullptr);
    HoverPushButton(const QString& text, QWidget* parent = nullptr);
    explicit HoverPushButton(QWidget* parent = nullptr);

    // The setters only store the pixmap; they neither repaint nor update the geometry.
    void setRightPixmap(const QPixmap& pixmap);
    void setRightHoverPixmap(const QPixmap& pixmap);
    void setLeftPixmap(const QPixmap& pixmap);
    void setLeftHoverPixmap(const QPixmap& pixmap);

    QPixmap rightPixmap() const { return m_rightPixmap; }
    QPixmap rightHoverPixmap() const { return m_rightHoverPixmap; }
    QPixmap leftPixmap() const { return m_leftPixmap; }
    QPixmap leftHoverPixmap() const { return m_leftHoverPixmap; }

    QSize sizeHint() const override;

    // Where the hover fill of a rectangle starts: the margin, or behind the left pixmap and half a margin.
    static int hoverFillLeft(int margin, int leftPixmapWidth);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setup();

    QPixmap m_rightPixmap;
    QPixmap m_rightHoverPixmap;
    QPixmap m_leftPixmap;
    QPixmap m_leftHoverPixmap;
    // Repaints once more shortly after the last mouse move, so the normal look returns when the
    // cursor has left.
    QTimer* m_repaintTimer = nullptr;
};
