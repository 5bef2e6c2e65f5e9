/*
 * Narrows the tab contents of a tool box, and the text drawn through this style, by a scaled
 * margin on the left and right, leaving everything else to the base style.
 */
#include "toolboxproxy.h"

#include "metricmanager.h"

#include <QStyleOption>

ToolBoxProxy::ToolBoxProxy()
    : QProxyStyle(static_cast<QStyle*>(nullptr))
{ }

ToolBoxProxy::~ToolBoxProxy() = default;

QRect ToolBoxProxy::narrowed(const QRect& rect)
{
    // If 24 scales to 36, a width of 200 becomes 128; the height stays.
    const int inset = MetricManager::instance()->scale(24);
    return rect.adjusted(inset, 0, -inset, 0);
}

void ToolBoxProxy::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
    const QString& text, QPalette::ColorRole textRole) const
{
    QProxyStyle::drawItemText(painter, narrowed(rect), flags, palette, enabled, text, textRole);
}

QRect ToolBoxProxy::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    if (element == QStyle::SE_ToolBoxTabContents && option)
        return narrowed(option->rect);
    return QProxyStyle::subElementRect(element, option, widget);
}
