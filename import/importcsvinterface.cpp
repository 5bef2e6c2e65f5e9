/*
 * Default behaviour: the assignment is ignored and the answer is 0.
 */
#include "importcsvinterface.h"

int ImportCSVInterface::setColumnAssignment(const ColumnAssignment& /*assignment*/)
{
    return 0;
}
