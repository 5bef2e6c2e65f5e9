/*
 * Replaces QLabel's painting with its own, which shortens the text afresh at each paint and so
 * follows the label's current width.
 */
#include "simpleelidedlabel.h"

#include <QPainter>

SimpleElidedLabel::SimpleElidedLabel(QWidget* parent)
    : QLabel(parent)
{
    // Ignored lets a layout make the label narrower than its text, which is when eliding sets in.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

SimpleElidedLabel::SimpleElidedLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void SimpleElidedLabel::setElidePosition(double position)
{
    m_elidePosition = position;
}

QSize SimpleElidedLabel::minimumSizeHint() const
{
    return { 10, fontMetrics().height() };
}

QString SimpleElidedLabel::elidedText() const
{
    const QString content = text();
    const QFontMetrics metrics = fontMetrics();
    const int width = contentsRect().width();
    const int textWidth = metrics.boundingRect(content).width();
    if (width >= textWidth)
        return content;

    const int dotsWidth = metrics.boundingRect(QStringLiteral(" ... ")).width();
    // With width 100, dots 20 and position 0.5, each side gets 50. Position 0.1 gives a cut of 10,
    // which is too narrow, so the end gets all 100; 0.9 leaves 10 for the end, so the beginning
    // gets all 100.
    int cut = int(width * m_elidePosition);
    if (cut < dotsWidth)
        cut = 0;
    const bool endTooNarrow = width - cut < dotsWidth;
    const QString beginning = metrics.elidedText(content, Qt::ElideRight, endTooNarrow ? width : cut);
    QString end = metrics.elidedText(content, Qt::ElideLeft, endTooNarrow ? 0 : width - cut);
    if (!beginning.isEmpty())
        end.remove(0, 3);
    return beginning + end;
}

void SimpleElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elidedText());
}
