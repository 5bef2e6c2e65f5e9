#pragma once

#include <QObject>

// The widget library's own type; it carries no behaviour.
class FinoraCenterLib : public QObject
{
    Q_OBJECT

public:
    explicit FinoraCenterLib(QObject* parent = nullptr);
};
