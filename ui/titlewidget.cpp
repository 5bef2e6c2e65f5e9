/*
 * Keeps up to two end widgets in a horizontal layout and paints the title itself into the room
 * they leave. The setters only change the layout; paintEvent reads the resulting geometry, so the
 * text always follows the widgets' current places.
 */
#include "titlewidget.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>

namespace {

constexpr int titleGap = 4;
constexpr int titleMargin = 5;

} // namespace

TitleWidget::TitleWidget(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout)
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    setLayout(m_layout);
    setContentsMargins(titleMargin, titleMargin, titleMargin, titleMargin);
}

void TitleWidget::setTitleAlignment(int alignment)
{
    m_titleAlignment = alignment;
    update();
}

void TitleWidget::setLeftWidget(QWidget* widget)
{
    // Setting the same widget again must not delete it.
    if (widget == m_leftWidget)
        return;
    // Deleting the widget also takes it out of the layout.
    delete m_leftWidget;
    m_leftWidget = widget;
    if (widget)
        m_layout->insertWidget(0, widget, 0, Qt::AlignLeft);
}

void TitleWidget::setRightWidget(QWidget* widget)
{
    if (widget == m_rightWidget)
        return;
    delete m_rightWidget;
    m_rightWidget = widget;
    // Index -1 appends while the left widget is inserted at 0, so the order is right whichever
    // setter is called first.
    if (widget)
        m_layout->insertWidget(-1, widget, 0, Qt::AlignRight);
}

// The title's width is left out because the text can be elided. A font height of 16 gives 10 x 26.
QSize TitleWidget::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return { margins.left() + margins.right(), margins.top() + margins.bottom() + fontMetrics().height() };
}

void TitleWidget::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);

    const QRect contents = contentsRect();
    QRect free = contents;
    if (m_leftWidget)
        free.setLeft(m_leftWidget->geometry().right() + titleGap);
    if (m_rightWidget)
        free.setRight(m_rightWidget->geometry().left() - 1);

    const QString title = parentWidget() ? parentWidget()->windowTitle() : windowTitle();
    const QFontMetrics metrics = fontMetrics();
    QString text;
    QRect target;
    if (m_titleAlignment & Qt::AlignHCenter) {
        const int centre = contents.center().x();
        // The narrower side limits both halves, which keeps the text centred and clear of the
        // widgets. With contents from 5 to 194 and a left widget ending at 24, the centre is 99,
        // the sides 71 and 95, and the text gets 142.
        const int half = qMax(0, qMin(centre - free.left(), free.right() - centre));
        text = metrics.elidedText(title, Qt::ElideRight, 2 * half);
        target = contents;
    } else {
        text = metrics.elidedText(title, Qt::ElideRight, free.width());
        target = free;
    }

    QPainter painter(this);
    style()->drawItemText(&painter, target, m_titleAlignment, palette(), isEnabled(), text, QPalette::Text);
}
