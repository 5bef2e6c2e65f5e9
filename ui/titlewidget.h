#pragma once

#include <QPointer>
#include <QWidget>

class QHBoxLayout;

// The title bar of a framed dialog: the parent's window title, elided at the right, between an
// optional widget at each end. The title text is not stored; it is read from the parent at each paint.
class TitleWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TitleWidget(QWidget* parent = nullptr);

    // Qt::Alignment flags; Qt::AlignHCenter centres the title on the whole bar.
    void setTitleAlignment(int alignment);
    int titleAlignment() const { return m_titleAlignment; }

    // Each setter deletes the widget it replaces. A widget deleted elsewhere is forgotten.
    void setLeftWidget(QWidget* widget);
    void setRightWidget(QWidget* widget);
    QWidget* leftWidget() const { return m_leftWidget; }
    QWidget* rightWidget() const { return m_rightWidget; }

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_leftWidget;
    QPointer<QWidget> m_rightWidget;
    QHBoxLayout* m_layout = nullptr;
    int m_titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
};
