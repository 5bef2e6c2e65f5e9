/*
 * A timer polls the top-level widgets, notes title and text of each visible message box and closes
 * it with OK, so that a test does not hang in a modal box.
 */
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

// Closes every message box that opens while it lives, and records title and text of each.
class ModalBoxCloser : public QObject
{
public:
    QStringList titles;
    QStringList texts;

    ModalBoxCloser()
    {
        // The nested event loop of a modal box still delivers timer events.
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &ModalBoxCloser::closeOpenBox);
        m_timer.start();
    }

private:
    void closeOpenBox()
    {
        const QList<QWidget*> windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            auto* box = qobject_cast<QMessageBox*>(window);
            // A box already closed but not yet deleted is hidden, and so is not recorded twice.
            if (!box || !box->isVisible())
                continue;
            titles.append(box->windowTitle());
            texts.append(box->text());
            box->done(QMessageBox::Ok);
        }
    }

    QTimer m_timer;
};
