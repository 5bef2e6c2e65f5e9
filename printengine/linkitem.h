#pragma once

#include "pagewrightglobal.h"

#include <QGraphicsRectItem>
#include <QString>

class PrintItemMouseSensi;

namespace PeQt {

class LinkResolver;

// A transparent area of a page that lights up under the mouse and hands its navigation target to
// the host's resolver when clicked with the left button. Never drawn on paper.
class PAGEWRIGHT_EXPORT LinkItem : public QGraphicsRectItem
{
public:
    LinkItem(PrintItemMouseSensi* target, LinkResolver* resolver, const QRectF& rect, QGraphicsItem* parent);

    bool isHovered() const { return m_hovered; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    bool m_hovered = false;
    LinkResolver* m_resolver;
    PrintItemMouseSensi* m_target;
};

// A web address on a page: lights up under the mouse, shows the address as tool tip and opens it
// on a left click. Only web and mail addresses are opened; other schemes (local files, programs)
// are refused.
class PAGEWRIGHT_EXPORT WebLinkItem : public QGraphicsRectItem
{
public:
    WebLinkItem(const QString& url, const QRectF& rect, QGraphicsItem* parent);

    bool isHovered() const { return m_hovered; }
    QString url() const { return m_url; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    // Whether a link of a document may be opened: http and https with a host, and mailto.
    static bool mayOpen(const QUrl& url);

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    bool m_hovered = false;
    QString m_url;
};

} // namespace PeQt
