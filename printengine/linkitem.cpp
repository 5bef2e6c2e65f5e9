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

LinkItem::LinkItem(PrintItemMouseSensi* target, LinkResolver* resolver, const QRectF& rect, QGraphicsItem* parent)
    : QGraphicsRectItem(rect, parent)
    , m_resolver(resolver)
    , m_target(target)
{
    setAcceptHoverEvents(true);
    if (m_resolver)
        setToolTip(m_resolver->getToolTip(m_target));
}

void LinkItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (paintsOnPaper(painter) || !m_hovered)
        return;
    painter->setBrush(brush());
    painter->setPen(Qt::NoPen);
    painter->drawRect(rect());
}

void LinkItem::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    m_hovered = true;
    update();
}

void LinkItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    m_hovered = false;
    update();
}

void LinkItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
}

void LinkItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_resolver && event->button() == Qt::LeftButton)
        m_resolver->resolveLink(m_target);
    event->accept();
}

WebLinkItem::WebLinkItem(const QString& url, const QRectF& rect, QGraphicsItem* parent)
    : QGraphicsRectItem(rect, parent)
    , m_url(url)
{
    setAcceptHoverEvents(true);
    setToolTip(url);
}

bool WebLinkItem::mayOpen(const QUrl& url)
{
    if (WebAddress::isWebAddress(url))
        return true;
    return url.isValid() && url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0
        && !url.path().isEmpty();
}

void WebLinkItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (paintsOnPaper(painter) || !m_hovered)
        return;
    painter->setBrush(brush());
    painter->setPen(Qt::NoPen);
    painter->drawRect(rect());
}

void WebLinkItem::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    m_hovered = true;
    update();
}

void WebLinkItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    m_hovered = false;
    update();
}

void WebLinkItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
}

void WebLinkItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QUrl url(m_url, QUrl::TolerantMode);
        if (mayOpen(url))
            QDesktopServices::openUrl(url);
        else
            qDebug() << "Link wird nicht geöffnet:" << m_url;
    }
    event->accept();
}

} // namespace PeQt
