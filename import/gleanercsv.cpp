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
    int result = ImportFileBase::importFile(params);
    if (m_SimulateRun)
        m_Statistics.finish();
    if (result != Import::eImportFailed && !writeRows(params))
        result = Import::eImportFailed;
    return finishRun(result);
}

void GleanerCSV::countLine(std::string_view line)
{
    if (m_SimulateRun)
        m_Statistics.addLine(line);
}

bool GleanerCSV::refuseOpenLine(int lineNumber, OpenFieldLines::Refusal why)
{
    m_CollectedRows.push_back({ lineNumber, PackedRow(nullptr, 0), OpenFieldLines::reason(why) });
    if (m_ColumnAssignment.m_Entries.empty())
        m_Result = Import::eImportNotAssigned;
    return true;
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
    m_CollectedRows.push_back({ m_LineNumber, PackedRow(fields, count), std::string(), m_QuoteOpenAtLineEnd });
    if (m_ColumnAssignment.m_Entries.empty())
        m_Result = Import::eImportNotAssigned;
    return true;
}

int GleanerCSV::assignedColumn(int field) const
{
    for (const ColumnAssignment::Entry& entry : m_ColumnAssignment.m_Entries) {
        if (entry.field == field)
            return entry.column;
    }
    return -1;
}

std::string GleanerCSV::unreadableReason(const CollectedRow& collected, const std::vector<const char*>& fields) const
{
    const int count = collected.row.count();
    // A field in quotes that no quote closed took the rest of the line: the value is not where the
    // line shows it.
    const auto reason = [&collected, count](int column, const std::string& what) {
        if (collected.quoteOpen && column >= count - 1)
            return OpenFieldLines::reason(OpenFieldLines::Refusal::QuoteNotClosed);
        return what;
    };
    const int dateColumn = assignedColumn(Import::eDatum);
    if (dateColumn >= 0) {
        const char* text = dateColumn < count ? fields[std::size_t(dateColumn)] : nullptr;
        if (!DateText::isReadableDate(text))
            return reason(dateColumn, std::string("kein g\xFCltiges Datum \"") + (text ? text : "") + "\"");
    }
    const int amountColumn = assignedColumn(Import::eBetrag);
    if (amountColumn >= 0) {
        const char* text = amountColumn < count ? fields[std::size_t(amountColumn)] : nullptr;
        if (!isReadableAmount(text))
            return reason(amountColumn, amountReason(text));
    }
    return std::string();
}

void GleanerCSV::learnDateOrder(const ImportInputParams& params) const
{
    if (m_DateColumn < 0)
        return;
    const int amountColumn = assignedColumn(Import::eBetrag);
    bool firstRow = true;
    for (const CollectedRow& collected : m_CollectedRows) {
        if (DateText::s_DateOrder != DateText::OrderUnknown)
            return;
        const bool isHeader = params.m_FirstLineIsHeader && firstRow;
        firstRow = false;
        // A refused row teaches nothing: neither a line refused while read nor one whose amount is
        // no number. Whether its date is one is what learnOrder decides.
        const int count = collected.row.count();
        if (isHeader || !collected.refusal.empty() || m_DateColumn >= count)
            continue;
        const std::vector<const char*> fields = collected.row.fields();
        if (amountColumn >= 0 && (amountColumn >= count || !isReadableAmount(fields[std::size_t(amountColumn)])))
            continue;
        DateText::learnOrder(fields[std::size_t(m_DateColumn)]);
    }
}

bool GleanerCSV::writeRows(const ImportInputParams& params)
{
    const bool assigned = !m_ColumnAssignment.m_Entries.empty();
    if (!assigned && !m_SimulateRun)
        return true;
    learnDateOrder(params);
    bool firstRow = true;
    int booked = 0;
    for (const CollectedRow& collected : m_CollectedRows) {
        const bool isHeader = params.m_FirstLineIsHeader && firstRow;
        firstRow = false;
        if (!collected.refusal.empty()) {
            appendValueError(valueHeading, refusedLine(collected.line, collected.refusal));
            continue;
        }
        const std::vector<const char*> fields = collected.row.fields();
        const int count = collected.row.count();
        m_RowLine = collected.line;
        if (assigned && !isHeader) {
            const std::string reason = unreadableReason(collected, fields);
            if (!reason.empty()) {
                appendValueError(valueHeading, refusedLine(collected.line, reason));
                continue;
            }
        }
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
        if (!rowDropped) {
            ImportFileBase::finishRow(isHeader);
            if (!isHeader)
                ++booked;
        }
    }
    if (assigned && booked == 0) {
        // Nothing could be booked (a wrong delimiter or assignment, or no data rows): no success.
        if (!m_ErrorText.empty())
            m_ErrorText += "<br>";
        m_ErrorText += "Die Importdatei enth\xE4lt keine Buchung, die \xFC"
                       "bernommen werden konnte.";
        return false;
    }
    return true;
}

char GleanerCSV::detectDelimiter() const
{
    const char best = m_Statistics.bestDelimiter();
    return best ? best : m_Delimiter;
}
