#pragma once

#include <QColor>
#include <QWidget>

class QAbstractButton;
class QPropertyAnimation;

// A check button that opens and closes a content widget below it by animating the content's maximum
// height, one millisecond per pixel. The widget's window title is the button's caption. With a
// decorator colour other than Qt::transparent a coloured bar stands above the button.
class ExpandingButton : public QWidget
{
    Q_OBJECT

public:
    ExpandingButton(QAbstractButton* button, QWidget* content, QWidget* parent = nullptr,
        const QColor& decoratorColor = QColor(Qt::transparent));

    QAbstractButton* button() const { return m_button; }
    QWidget* content() const { return m_content; }

    // The maximum height of the opened content (unlimited by default).
    void setExpandedHeight(int height);
    int expandedHeight() const { return m_expandedHeight; }
    // A locked button cannot be toggled; either way the content is shown.
    void setExpansionLocked(bool locked);

protected:
    void changeEvent(QEvent* event) override;

private Q_SLOTS:
    void toggled(bool on);
    void toggleCompleted();

private:
    QAbstractButton* m_button = nullptr;
    QWidget* m_content = nullptr;
    QPropertyAnimation* m_animation = nullptr;
    int m_expandedHeight = QWIDGETSIZE_MAX;
};
