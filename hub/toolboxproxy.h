#pragma once

#include <QProxyStyle>

// The style of the add-on tool box: tab texts and tab contents keep 24 scaled pixels from both tab
// edges; everything else as the application style draws it.
class ToolBoxProxy : public QProxyStyle
{
public:
    ToolBoxProxy();
    ~ToolBoxProxy() override;

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
        const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;

    // The rectangle narrowed by the scaled inset on the left and on the right.
    static QRect narrowed(const QRect& rect);
};
