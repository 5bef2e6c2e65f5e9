/*
 * Splits a check box into an indicator painted here and a child label that shows the text. The
 * label lets the mouse through, so presses reach the button and hitButton decides whether they
 * count. Rectangles from the style place the indicator and the label's left margin, and
 * labelFocusRect serves both as the clickable text area and as the focus frame. Mouse and key
 * handling each ask isReadOnly first.
 */
#include "checkbox.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

CheckBox::CheckBox(QWidget* parent)
    : QCheckBox(parent)
    , m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("CheckBox"));
    setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred, QSizePolicy::Label));
    QPalette palette = this->palette();
    palette.setBrush(QPalette::Active, QPalette::Window, QBrush(Qt::darkGray));
    setPalette(palette);

    m_label->setWordWrap(true);
    m_label->setAutoFillBackground(false);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(m_label);
    layout->setContentsMargins(styleRect(QStyle::SE_CheckBoxContents).left(), 0, 0, 0);
}

// This is not virtual in the base class: a call through a QCheckBox pointer sets the button's text
// and leaves the label as it was.
void CheckBox::setText(const QString& text)
{
    m_label->setText(text);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString plain = text;
    QAbstractButton::setText(plain.remove(tag));
}

void CheckBox::setLabelGeometry(const QRect& rect)
{
    m_label->setGeometry(rect);
}

QSize CheckBox::sizeHint() const
{
    QSize size = m_label->sizeHint();
    size.rwidth() += styleRect(QStyle::SE_CheckBoxIndicator).width() / 2 + layout()->contentsMargins().left();
    return size;
}

void CheckBox::keyPressEvent(QKeyEvent* event)
{
    // The key is accepted so that it does not travel on to the parent.
    if (isReadOnly()) {
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Space:
        // setChecked emits toggled but not clicked. The box changes on the press, and as the base
        // class does not see that press, the release does nothing more.
        setChecked(!isChecked());
        break;
    case Qt::Key_Plus:
        setChecked(true);
        break;
    case Qt::Key_Minus:
        setChecked(false);
        break;
    default:
        QAbstractButton::keyPressEvent(event);
        return;
    }
    event->accept();
}

void CheckBox::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = styleRect(QStyle::SE_CheckBoxIndicator);
    style()->proxy()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, this);

    if (!hasFocus() || m_label->text().isEmpty())
        return;
    QStyleOptionFocusRect focusOption;
    focusOption.initFrom(this);
    focusOption.rect = labelFocusRect();
    // Some styles draw the frame only with this flag, which otherwise depends on keyboard
    // navigation.
    focusOption.state |= QStyle::State_KeyboardFocusChange;
    style()->proxy()->drawPrimitive(QStyle::PE_FrameFocusRect, &focusOption, &painter, this);
}

void CheckBox::resizeEvent(QResizeEvent* event)
{
    QCheckBox::resizeEvent(event);
    // Equal limits mean a fixed width: at 200 with an indicator of 16 the label is held to 184. In
    // the other case a limit set earlier is lifted again.
    if (minimumWidth() == maximumWidth()) {
        m_label->setFixedWidth(minimumWidth() - styleRect(QStyle::SE_CheckBoxIndicator).width());
        return;
    }
    m_label->setMinimumWidth(0);
    m_label->setMaximumWidth(QWIDGETSIZE_MAX);
}

bool CheckBox::hitButton(const QPoint& position) const
{
    if (isReadOnly())
        return false;
    if (styleRect(QStyle::SE_CheckBoxIndicator).adjusted(-2, -2, 2, 2).contains(position))
        return true;
    return labelFocusRect().contains(position);
}

QRect CheckBox::styleRect(QStyle::SubElement element) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(element, &option, this);
}

QRect CheckBox::labelFocusRect() const
{
    QRect focus = styleRect(QStyle::SE_CheckBoxFocusRect);
    const int labelHeight = m_label->height();
    if (focus.height() < labelHeight) {
        // The rectangle grows around its middle: from a height of 16 to a label of 49 the
        // difference is 33, split into 16 above and 17 below.
        const int difference = labelHeight - focus.height();
        focus.adjust(0, -(difference / 2), 0, difference - difference / 2);
    }
    focus.translate(layout()->contentsMargins().left() - styleRect(QStyle::SE_CheckBoxContents).left(), 0);
    return focus;
}
