/*
 * Passes the parent on to QObject, whose ownership rules then apply.
 */
#include "finoracenterlib.h"

FinoraCenterLib::FinoraCenterLib(QObject* parent)
    : QObject(parent)
{ }
