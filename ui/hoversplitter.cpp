/*
 * Hands QSplitter a HoverSplitterHandle for each handle it asks for; all other behaviour stays
 * with the base class.
 */
#include "hoversplitter.h"

#include "hoversplitterhandle.h"

HoverSplitter::HoverSplitter(QWidget* parent)
    : QSplitter(parent)
{ }

HoverSplitter::HoverSplitter(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent)
{ }

QSplitterHandle* HoverSplitter::createHandle()
{
    return new HoverSplitterHandle(orientation(), this);
}
