#pragma once

#include "qivfolio.h"

// The path-entry dialog under a class name of its own.
class QIVDummyFolio : public QIVFolio
{
    Q_OBJECT

public:
    QIVDummyFolio() = default;
};
