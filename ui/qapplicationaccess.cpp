/*
 * Keeps the main widget in a single object that is created on the first call of instance. The
 * widget is held by a QPointer, so it is not owned and reads as null once destroyed.
 */
#include "qapplicationaccess.h"

#include <QApplication>
#include <QCursor>

QApplicationAccess* QApplicationAccess::instance()
{
    static QApplicationAccess access;
    return &access;
}

void QApplicationAccess::setMainWidget(QWidget* widget)
{
    // The attribute is set just on widgets that were given an icon themselves, not on those that
    // inherit one. Passing null leaves the application's icon as it is.
    m_mainWidget = widget;
    if (widget && widget->testAttribute(Qt::WA_SetWindowIcon))
        QGuiApplication::setWindowIcon(widget->windowIcon());
}

QWidget* QApplicationAccess::mainWidget() const
{
    return m_mainWidget.data();
}

QWidget* QApplicationAccess::activeModalOrMainWidget() const
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return mainWidget();
}

void QApplicationAccess::setOverrideCursor(const QCursor& cursor)
{
    QGuiApplication::setOverrideCursor(cursor);
}

void QApplicationAccess::restoreOverrideCursor()
{
    QGuiApplication::restoreOverrideCursor();
}
