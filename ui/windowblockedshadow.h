#pragma once

#include <QLabel>

// Darkens a window while a modal dialog blocks it: a child label that covers the whole window with
// a darkened picture of it. It counts the block and unblock events of the window widget and of its
// native window, and shows from the first block until the count is back to 0.
class WindowBlockedShadow : public QLabel
{
    Q_OBJECT

public:
    explicit WindowBlockedShadow(QWidget* window);

public Q_SLOTS:
    void showBlockWidget();
    void hideBlockWidget();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_windowFilterInstalled = false;
    int m_blockCount = 0;
};
