#include "gleanercsv.h"

#include "datetext.h"
#include "importinputparams.h"

const char* GleanerCSV::getFileExtension() const
{
    return "csv";
}

int GleanerCSV::importFile(const ImportInputParams& params)
{
    m_CollectedRows.clear();
    m_Statistics.clear();
    m_SimulateRun = params.m_Simulate;
    const int result = ImportFileBase::importFile(params);
    if (result != Import::eImportFailed && !writeRows(params))
        return Import::eImportFailed;
    if (m_SimulateRun)
        m_Statistics.finish();
    return result;
}

bool GleanerCSV::importLine(const char* line, Node* target)
{
    if (m_SimulateRun)
        m_Statistics.addLine(line);
    return ImportCSVBase<UnknownRowInfo>::importLine(line, target);
}

bool GleanerCSV::finishRow(bool /*skip*/)
{
    return true;
}

int GleanerCSV::columnOfField(int field)
{
    if (m_ColumnAssignment.m_Entries.empty())
        return field;
    for (const ColumnAssignment::Entry& entry : m_ColumnAssignment.m_Entries) {
        if (entry.field == field)
            return entry.column;
    }
    return 0;
}

bool GleanerCSV::storeRow(char** fields, int count, int /*rowsSoFar*/)
{
    m_CollectedRows.emplace_back(fields, count);
    if (m_ColumnAssignment.m_Entries.empty())
        m_Result = Import::eImportNotAssigned;
    if (m_DateColumn >= 0 && m_DateColumn < count) {
        // Only the order of day and month is learnt here; the date itself is read when written.
        DateText date(false);
        date.parse(fields[m_DateColumn]);
    }
    return true;
}

bool GleanerCSV::writeRows(const ImportInputParams& params)
{
    const bool assigned = !m_ColumnAssignment.m_Entries.empty();
    if (!assigned && !m_SimulateRun)
        return true;
    bool firstRow = true;
    for (const PackedRow& packed : m_CollectedRows) {
        const bool isHeader = params.m_FirstLineIsHeader && firstRow;
        firstRow = false;
        const std::vector<const char*> fields = packed.fields();
        const int count = packed.count();
        const RowHandle handle = beginRow(count, isHeader);
        bool rowDropped = false;
        for (int column = 0; column < count; ++column) {
            const char* text = fields[std::size_t(column)];
            if (m_SimulateRun && !assigned) {
                if (!storeSimulatedValue(handle.recordRow, column, text, isHeader, Import::eNoField))
                    return false;
                continue;
            }
            const char* name = columnName(column);
            if (!name)
                continue;
            if (setColumnValue(handle, name, text, isHeader))
                continue;
            if (m_SimulateRun)
                return false;
            rowDropped = true;
            break;
        }
        if (!rowDropped)
            ImportFileBase::finishRow(isHeader);
    }
    return true;
}

char GleanerCSV::detectDelimiter() const
{
    const char best = m_Statistics.bestDelimiter();
    return best ? best : m_Delimiter;
}
