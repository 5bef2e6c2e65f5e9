#pragma once

#include <QObject>

// Installed on a push button's drop-down menu: opens the menu above the button, its right edge on
// the button's right edge and its bottom a small gap above the button's top.
class PopupMenuMover : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
