#pragma once

#include <QPixmap>

// A pixmap rendered for the screen's device pixel ratio, which it carries as its own ratio.
class HighDpiPixmap : public QPixmap
{
public:
    HighDpiPixmap() = default;
    explicit HighDpiPixmap(const QPixmap& pixmap)
        : QPixmap(pixmap)
    { }
};
