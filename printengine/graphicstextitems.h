#pragma once

#include "printableitem.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QSize>
#include <QStaticText>
#include <QString>

class QTextDocument;

namespace PeQt {

class PrintableTextItemQt;

// The text of a printable text item in the scene, with the item's debug information for the
// debug context menu. On a printer it is painted only when it lies wholly inside the clip region.
class GraphicsNormalTextItem : public QGraphicsTextItem, public PrintDebugImplementation
{
    Q_OBJECT

public:
    explicit GraphicsNormalTextItem(QGraphicsItem* parent = nullptr);
    ~GraphicsNormalTextItem() override;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};

// A one-character text of a form, drawn as a static text.
class GraphicsVerySimpleTextItem : public QGraphicsSimpleTextItem
{
public:
    GraphicsVerySimpleTextItem(const QString& text, QGraphicsItem* parent = nullptr);
    ~GraphicsVerySimpleTextItem() override;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QStaticText m_staticText;
};

// The size the item's text needs (only the width is used by the scene).
QSize minimumTextSize(const QString& text, const PrintableTextItemQt* item);
// The text without as many trailing characters as needed to fit width; possibly empty.
QString cutTextToWidth(QString text, const QFontMetricsF& metrics, double width);
void fillTextDocument(
    const QFont& font, QTextDocument* document, const QString& text, const QColor& colour, Qt::Alignment alignment);

} // namespace PeQt
