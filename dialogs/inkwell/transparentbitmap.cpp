/*
 * Holds a pixmap and paints it scaled into a rectangle, with one colour cut out by a mask. The
 * mask is made from the picture already loaded, so load comes before createMask.
 */
#include "transparentbitmap.h"

#include <QBitmap>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QWidget>

bool TransparentBitmap::load(const QString& path)
{
    m_picture = QPixmap();
    return m_picture.load(path);
}

void TransparentBitmap::createMask(const QColor& keyColor, int x, int y)
{
    if (m_picture.isNull())
        return;
    QColor key = keyColor;
    if (!key.isValid()) {
        const QImage image = m_picture.toImage();
        // Sampling needs a pixel inside the picture: at a width of 10, x may run from 0 to 9.
        if (!image.valid(x, y))
            return;
        key = image.pixelColor(x, y);
    }
    m_picture.setMask(m_picture.createMaskFromColor(key, Qt::MaskInColor));
}

void TransparentBitmap::setTargetFromControl(const QWidget* control)
{
    if (!control || !control->window())
        return;
    m_target = QRect(control->mapTo(control->window(), QPoint(0, 0)), control->size());
}

void TransparentBitmap::draw(QPainter& painter) const
{
    if (m_picture.isNull() || m_target.isEmpty())
        return;
    painter.drawPixmap(m_target, m_picture);
}
