#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

// The bubble that shows a widget's What's-This text next to that widget (the anchor): a green box
// with the text, a close button and an arrow towards the anchor. It opens to the right of and below
// the anchor when it fits in its parent, else to the left or above. It deletes itself when closed:
// by its close button, a press on its close column or outside it, or when the anchor is hidden.
// The caller shows it.
class WhatsThisInfoViewer : public QWidget
{
    Q_OBJECT

public:
    WhatsThisInfoViewer(const QString& text, QWidget* anchor, QWidget* parent, const QPixmap& closePixmap);
    // The form the hub's application object calls; no flags value changes the bubble.
    WhatsThisInfoViewer(const QString& text, int flags, QWidget* anchor, QWidget* parent, const QPixmap& closePixmap)
        : WhatsThisInfoViewer(text, anchor, parent, closePixmap)
    {
        Q_UNUSED(flags)
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Placement
    {
        QPoint anchorPosition;
        bool fitsRight = true;
        bool fitsBelow = true;
    };
    Placement placement() const;

    QPointer<QWidget> m_anchor;
    QWidget* m_closeArea = nullptr;
    int m_horizontalOffset;
    int m_verticalOffset;
};
