#pragma once

#include <QPixmap>
#include <QRect>

class QColor;
class QPainter;
class QString;
class QWidget;

// A picture drawn through a mask: pixels of a key colour stay transparent.
class TransparentBitmap
{
public:
    // Drops the picture and its mask and loads the image file; false when it cannot be read.
    bool load(const QString& path);
    // Pixels of the key colour become transparent; an invalid colour takes the picture's pixel at (x, y).
    void createMask(const QColor& keyColor, int x, int y);
    // Where the picture goes: the control's rectangle in the coordinates of its window.
    void setTargetFromControl(const QWidget* control);
    QRect target() const { return m_target; }
    bool isNull() const { return m_picture.isNull(); }
    void draw(QPainter& painter) const;

private:
    QPixmap m_picture;
    QRect m_target;
};
