#pragma once

#include "pagewrightglobal.h"

#include <QGraphicsRectItem>
#include <QString>

class PrintItemMouseSensi;

namespace PeQt {

class LinkResolver;

// A transparent linked area of a page: lights up with its brush under the mouse (never on paper)
// and takes the press so that the release comes to it; a release of the left button follows the
// link.
class PAGEWRIGHT_EXPORT LinkAreaItem : public QGraphicsRectItem
{
public:
    bool isHovered() const { return m_hovered; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    LinkAreaItem(const QRectF& rect, QGraphicsItem* parent);

    // Called on a release of the left button over the item.
    virtual void followLink() = 0;

    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    bool m_hovered = false;
};

// A linked area that hands its navigation target to the host's resolver when clicked.
class PAGEWRIGHT_EXPORT LinkItem : public LinkAreaItem
{
public:
    LinkItem(PrintItemMouseSensi* target, LinkResolver* resolver, const QRectF& rect, QGraphicsItem* parent);

protected:
    void followLink() override;

private:
    LinkResolver* m_resolver;
    PrintItemMouseSensi* m_target;
};

// A web address on a page: shows the address as tool tip and opens it when clicked. Only web and
// mail addresses are opened; other schemes (local files, programs) are refused.
class PAGEWRIGHT_EXPORT WebLinkItem : public LinkAreaItem
{
public:
    WebLinkItem(const QString& url, const QRectF& rect, QGraphicsItem* parent);

    QString url() const { return m_url; }

protected:
    void followLink() override;

private:
    QString m_url;
};

} // namespace PeQt
