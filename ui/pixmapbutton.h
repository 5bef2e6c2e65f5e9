#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

// A borderless button drawn from pixmaps. Pixels of exactly the mask colour in the first pixmap are
// cut out of the widget, so clicks there go to whatever lies below.
class PixmapButton : public QAbstractButton
{
public:
    PixmapButton(const QPixmap& pixmap, const QColor& maskColor, QWidget* parent = nullptr);

    void setCheckedPixmap(const QPixmap& pixmap);
    void setDisabledPixmap(const QPixmap& pixmap);
    void setPressedPixmap(const QPixmap& pixmap);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state);
};
