#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>

class QWidget;

// Moves a frameless dialog by dragging and, when it is resizable, resizes it at its borders. Watches
// the dialog and its title widget and lets every event pass.
class DialogEventFilter : public QObject
{
public:
    // Edge bits of the resize zones.
    enum Edge
    {
        TopEdge = 1,
        RightEdge = 2,
        BottomEdge = 4,
        LeftEdge = 8
    };

    DialogEventFilter(QWidget* dialog, QWidget* titleWidget, bool resizable);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Works out the resize edges under a point of the dialog and sets the matching cursor.
    void updateEdges(const QPoint& position);
    int edges() const { return m_edges; }

private:
    int edgesAt(const QPoint& position, const QSize& dialogSize) const;
    void dragTo(const QPoint& globalPosition);

    QWidget* m_dialog = nullptr;
    QWidget* m_titleWidget = nullptr;
    int m_edges = 0;
    int m_borderWidth = 0;
    // (0,0) means that no press is in progress.
    QPoint m_pressPosition;
    QSize m_pressSize;
};
