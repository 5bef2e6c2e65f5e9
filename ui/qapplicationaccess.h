#pragma once

#include <QPointer>
#include <QWidget>

class QCursor;

// One place for the widget library to reach the application's main widget and the
// application-wide override cursor. GUI thread only.
class QApplicationAccess
{
public:
    static QApplicationAccess* instance();

    virtual ~QApplicationAccess() = default;

    // Null clears it. A widget with its own window icon lends it to the application.
    void setMainWidget(QWidget* widget);
    // Null when none was set or the widget has been destroyed.
    QWidget* mainWidget() const;
    QWidget* activeModalOrMainWidget() const;

    // Callers pair these two.
    void setOverrideCursor(const QCursor& cursor);
    void restoreOverrideCursor();

private:
    QApplicationAccess() = default;

    QPointer<QWidget> m_mainWidget;
};
