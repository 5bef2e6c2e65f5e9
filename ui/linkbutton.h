#pragma once

#include <QPushButton>

// A push button drawn as a hyperlink: text (and icon) without a bevel, underlined while the mouse is
// over an enabled button.
class LinkButton : public QPushButton
{
    Q_OBJECT

public:
    explicit LinkButton(QWidget* parent = nullptr);
    LinkButton(const QString& text, QWidget* parent = nullptr);

    void setIconAfterText(bool after);
    bool iconAfterText() const { return m_iconAfterText; }

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_iconAfterText = false;
};
