#pragma once

#include <QObject>

// Installed on an input field: when the field gets the focus by a mouse click, its whole text is
// selected once the click has placed the cursor. Focus by keyboard leaves the selection alone.
class FocusInSelector : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
