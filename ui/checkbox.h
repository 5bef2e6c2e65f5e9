#pragma once

#include <QCheckBox>
#include <QStyle>

class QLabel;

// A check box whose text is shown by a label, so that it may be rich text and wrap over several
// lines. Clicking the text toggles the box like clicking the indicator. Subclasses answer true from
// isReadOnly to freeze the state against the user.
class CheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit CheckBox(QWidget* parent = nullptr);

    // The label shows the text as it is; the button keeps it without tags for mnemonics and
    // accessibility.
    void setText(const QString& text);
    void setLabelGeometry(const QRect& rect);

    QSize sizeHint() const override;
    virtual bool isReadOnly() const { return false; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    QRect styleRect(QStyle::SubElement element) const;
    QRect labelFocusRect() const;

    QLabel* m_label;
};
