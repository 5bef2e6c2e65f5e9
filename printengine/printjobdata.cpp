/*
 * Collects a job's render units in the order they are appended, duplicates included, beside an A3
 * flag that starts false.
 */
#include "printjobdata.h"

namespace PeQt {

PrintJobData::PrintJobData()
    : m_a3Print(false)
{ }

PrintJobData::PrintJobData(const PrintJobData& other) = default;
PrintJobData& PrintJobData::operator=(const PrintJobData& other) = default;
PrintJobData::~PrintJobData() = default;

void PrintJobData::append(const RenderUnit& unit)
{
    m_units.append(unit);
}

void PrintJobData::clear()
{
    // The A3 flag keeps its value.
    m_units.clear();
}

void PrintJobData::setA3Print(bool a3Print)
{
    m_a3Print = a3Print;
}

} // namespace PeQt
