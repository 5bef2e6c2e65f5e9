/*
 * Turns mouse events on the linked areas of a page into a highlight and a followed link. The base
 * item keeps the hover flag that its paint method reads and calls followLink() when the left
 * button is released. The derived items differ in what that call does: one passes its target to
 * the resolver, the other tests its address and hands it to the desktop.
 */
#include "linkitem.h"

#include "linkresolver.h"
#include "pageitem.h"
#include "webaddress.h"

#include <QDebug>
#include <QDesktopServices>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QUrl>

namespace PeQt {

LinkResolver::~LinkResolver() = default;

LinkAreaItem::LinkAreaItem(const QRectF& rect, QGraphicsItem* parent)
    : QGraphicsRectItem(rect, parent)
{
    // Qt sends hover events only to items that accept them; without this the area would never
    // light up.
    setAcceptHoverEvents(true);
}

void LinkAreaItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (paintsOnPaper(painter) || !m_hovered)
        return;
    painter->setBrush(brush());
    painter->setPen(Qt::NoPen);
    painter->drawRect(rect());
}

void LinkAreaItem::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    m_hovered = true;
    update();
}

void LinkAreaItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    m_hovered = false;
    update();
}

void LinkAreaItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
}

void LinkAreaItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        followLink();
    event->accept();
}

LinkItem::LinkItem(PrintItemMouseSensi* target, LinkResolver* resolver, const QRectF& rect, QGraphicsItem* parent)
    : LinkAreaItem(rect, parent)
    , m_resolver(resolver)
    , m_target(target)
{
    // A null resolver is allowed: the area still lights up, but has no tool tip and a click does
    // nothing.
    if (m_resolver)
        setToolTip(m_resolver->getToolTip(m_target));
}

void LinkItem::followLink()
{
    if (m_resolver)
        m_resolver->resolveLink(m_target);
}

WebLinkItem::WebLinkItem(const QString& url, const QRectF& rect, QGraphicsItem* parent)
    : LinkAreaItem(rect, parent)
    , m_url(url)
{
    setToolTip(url);
}

void WebLinkItem::followLink()
{
    // Tolerant parsing mends slips such as a space in the address before it is tested; the tool
    // tip keeps the text as given.
    const QUrl url(m_url, QUrl::TolerantMode);
    if (WebAddress::mayOpenLink(url))
        QDesktopServices::openUrl(url);
    else
        qDebug() << "Link wird nicht geöffnet:" << m_url;
}

} // namespace PeQt
