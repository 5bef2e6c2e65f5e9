/*
 * Defines the destructor where QSignalMapper is complete, so that delete runs its destructor.
 */
#include "signalcounter.h"

#include <QSignalMapper>

SignalCounter::SignalCounter(QSignalMapper* mapper)
    : m_mapper(mapper)
{ }

SignalCounter::~SignalCounter()
{
    delete m_mapper;
}
