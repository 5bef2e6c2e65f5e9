/*
 * Stacks a button over a content widget and drives the content's maximumHeight with a single
 * animation. A toggle picks the target height and the direction and starts the animation; its
 * finished signal then sets the final limit after an opening. A maximum height of 0 stands for
 * closed.
 */
#include "expandingbutton.h"

#include "expandingbuttondecorator.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPropertyAnimation>
#include <QVBoxLayout>

ExpandingButton::ExpandingButton(
    QAbstractButton* button, QWidget* content, QWidget* parent, const QColor& decoratorColor)
    : QWidget(parent)
    , m_button(button)
    , m_content(content)
    , m_animation(new QPropertyAnimation(content, "maximumHeight", this))
{
    auto* layout = new QVBoxLayout(this);
    // Ties this widget's own height limits to the layout, so it grows and shrinks along with the
    // animated content.
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    if (decoratorColor != QColor(Qt::transparent))
        layout->addWidget(new ExpandingButtonDecorator(decoratorColor, this));
    layout->addWidget(m_button);
    layout->addWidget(m_content);

    m_button->setCheckable(true);
    m_button->setFocusPolicy(Qt::NoFocus);
    if (!m_button->isChecked())
        m_content->setMaximumHeight(0);

    m_animation->setStartValue(0);
    m_animation->setDuration(200);

    connect(m_button, &QAbstractButton::toggled, this, &ExpandingButton::toggled);
    connect(m_animation, &QPropertyAnimation::finished, this, &ExpandingButton::toggleCompleted);
}

void ExpandingButton::setExpandedHeight(int height)
{
    if (height == m_expandedHeight)
        return;
    m_expandedHeight = height;
    // Closed content stays closed, and a running opening picks up the new height in
    // toggleCompleted().
    if (m_animation->state() != QAbstractAnimation::Running && m_content->maximumHeight() != 0)
        m_content->setMaximumHeight(m_expandedHeight);
}

void ExpandingButton::setExpansionLocked(bool locked)
{
    m_button->setCheckable(!locked);
    m_button->setEnabled(!locked);
    m_content->setMaximumHeight(m_expandedHeight);
}

void ExpandingButton::toggled(bool on)
{
    int target = 0;
    if (on) {
        // Without a parent there is no height to stay within: the content opens to its expanded height.
        const QWidget* parent = parentWidget();
        // With the default limit and a parent 400 high the target is 400, not 16777215, so the
        // opening takes 400 ms.
        target = qMax(0, parent ? qMin(m_expandedHeight, parent->height()) : m_expandedHeight);
        m_animation->setDirection(QAbstractAnimation::Forward);
    } else {
        // Closing plays the same range backwards, from the height now shown down to 0.
        target = qMax(0, m_content->height());
        m_animation->setDirection(QAbstractAnimation::Backward);
    }
    m_animation->setEndValue(target);
    m_animation->setDuration(target);
    if (m_animation->state() != QAbstractAnimation::Running)
        m_animation->start();
}

void ExpandingButton::toggleCompleted()
{
    // Lifts the parent's cap once the content is open; after closing, the maximum stays 0.
    if (m_animation->direction() == QAbstractAnimation::Forward)
        m_content->setMaximumHeight(m_expandedHeight);
}

void ExpandingButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowTitleChange)
        m_button->setText(windowTitle());
    QWidget::changeEvent(event);
}
