/*
 * Takes a file from its path to table rows or, in a dry run, to record-set cells. importFile
 * clears the state of the run before, then readLines converts valid UTF-8 lines to code page 1252
 * and passes them to the reader's importLine. The row calls share m_CurrentRow: beginRow sets it,
 * setColumnValue writes only to that row and clears it when a value is refused, and finishRow
 * needs it to attach the ids. Messages gather in m_ErrorText, while the answers of the calls
 * decide whether the run goes on.
 */
#include "importfilebase.h"

#include "crossplatformapi.h"
#include "datetext.h"
#include "import.h"
#include "importinputparams.h"
#include "node.h"
#include "nodetable.h"
#include "openfieldlines.h"
#include "stringfunctions.h"
#include "yrncurrency.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// The literal is split after \xF6 because a hex escape takes in all hex digits that follow, and
// the two f of "ffnet" are hex digits.
const char* const fileNotOpenedMessage = "Die Importdatei konnte nicht ge\xF6"
                                         "ffnet werden.";
const char* const analysisMessage = "Fehler beim Analysieren der Daten aus der Importdatei.\n";
const char* const readErrorMessage = "Die Importdatei konnte nicht vollst\xE4ndig gelesen werden.\n";

// The position is the field's enum value: fieldOfName and nameOfField index by it, so the order
// must match Import's fields and each value below eNoField needs an entry.
const char* const fieldNames[]
    = { "Empfaenger", "Kategorie", "Unterkategorie", "Verwendungszweck", "Buchungstext", "Datum", "Betrag" };

} // namespace

const char* const ImportFileBase::valueHeading = "Fehler beim Analysieren der Daten aus der Importdatei.<br>";

int ImportFileBase::importFile(const ImportInputParams& params)
{
    // The order of day and month is learnt from this file alone.
    DateText::resetDateOrder();
    // What readLines answers when nothing stops the run.
    m_Result = params.m_Simulate ? Import::eImportSimulated : Import::eImportDone;
    m_Simulate = params.m_Simulate;
    m_Target = params.m_TargetNode;

    // A new session drops the ids and texts of the run before. The target may be null; childOf and
    // tableOf then answer null as well.
    m_Session = ImportSession();
    m_Session.target = m_Target;
    if (m_Target)
        m_Target->prepareChildren();
    // The counter is only read here. writeSessionRow raises it, so a dry run or a run without
    // bookings uses up no ID.
    if (Node* nextImportID = childOf(m_Target, "NextImportID"))
        m_Session.importID = nextImportID->getValue();
    m_Session.info = DataType(params.m_ImportInfo);
    m_Session.fileName = DataType(params.m_FileName);
    m_Session.format = m_Format;
    // Needs m_Session.target and m_Simulate, so both must be set before.
    startSession();

    m_DataRowCount = 0;
    m_RowCount = 0;
    m_SessionWritten = false;
    m_LineNumber = 1;
    m_SkipRow = false;
    m_CurrentRow = nullptr;
    m_CurrentRecordRow = -1;
    m_RowLine = 0;
    m_TableFull = false;
    m_RowsNotTaken = 0;
    m_Dropped.clear();

    // Only plain files are read: a pipe or a device named here would block the run.
    const QString path = QString::fromStdString(CrossPlatformApi::toNativeFileName(params.m_FileName));
    const std::unique_ptr<QIODevice> file
        = params.m_FileName.empty() || !QFileInfo(path).isFile() ? nullptr : openFile(path);
    if (!file) {
        m_ErrorText = fileNotOpenedMessage;
        return Import::eImportFailed;
    }
    return readLines(*file);
}

bool ImportFileBase::finishLines()
{
    return true;
}

namespace {

// "1 Buchung", "34.465 Buchungen".
std::string bookings(int count)
{
    return StringFunctions::germanLocale().toString(count).toStdString() + (count == 1 ? " Buchung" : " Buchungen");
}

} // namespace

int ImportFileBase::finishRun(int result)
{
    std::string message;
    // beginRow makes no table rows in a dry run, so nothing is counted as not taken there; the
    // shortage is worked out below from the counts instead.
    if (m_RowsNotTaken > 0) {
        NodeTable* table = tableOf(m_Session.target, "DataSets");
        message = "Die Buchungstabelle ist mit " + bookings(table ? table->getRowCount() : 0)
            + " voll: " + bookings(m_RowsNotTaken) + " der Importdatei " + (m_RowsNotTaken == 1 ? "wurde" : "wurden")
            + " nicht \xFC"
              "bernommen.";
        result = Import::eImportFailed;
    } else if (m_Simulate && result != Import::eImportFailed) {
        NodeTable* table = tableOf(m_Session.target, "DataSets");
        // With 65000 rows in the table there is room for 535, so a file of 600 bookings warns that
        // 65 cannot be taken. Without a table the full 65535 are assumed. The warning leaves the
        // result as it is.
        const int room = table ? maximumTableRows - table->getRowCount() : maximumTableRows;
        if (m_DataRowCount > room) {
            message = "Die Importdatei enth\xE4lt " + bookings(m_DataRowCount)
                + ", die Buchungstabelle hat nur noch Platz f\xFCr " + bookings(room) + ": "
                + bookings(m_DataRowCount - room) + (m_DataRowCount - room == 1 ? " kann" : " k\xF6nnen")
                + " nicht \xFC"
                  "bernommen werden.";
        }
    }
    if (!message.empty()) {
        if (!m_ErrorText.empty())
            m_ErrorText += "<br>";
        m_ErrorText += message;
    }
    return result;
}

std::unique_ptr<QIODevice> ImportFileBase::openFile(const QString& path)
{
    auto file = std::make_unique<QFile>(path);
    // Without QIODevice::Text the CR characters stay in the data; readLines strips them itself.
    if (!file->open(QIODevice::ReadOnly))
        return nullptr;
    return file;
}

int ImportFileBase::readLines(QIODevice& device)
{
    // Room for the longest line with CR LF and one character more, which marks a line too long.
    constexpr qint64 bufferSize = maximumLineLength + 4;
    // QIODevice::readLine ends the data with a NUL of its own, so these 8194 bytes take at most
    // 8193 characters: 8190 of text, CR LF and one more.
    QByteArray buffer(bufferSize, '\0');
    std::vector<DroppedCharacters::Character> dropped;
    for (;;) {
        const qint64 length = device.readLine(buffer.data(), bufferSize);
        if (length <= 0) {
            // Nothing more to read before the end: the file could not be read to its end.
            if (length < 0 && !device.atEnd()) {
                appendLineMessage(readErrorMessage);
                return Import::eImportFailed;
            }
            break;
        }
        qint64 textLength = length;
        const bool lineEnded = buffer[int(length - 1)] == '\n';
        // Without '\n' this is the last line of the file or the front part of a line too long; a
        // CR at its end then counts as text.
        if (lineEnded) {
            --textLength;
            // CR LF and CR CR LF are one line end.
            while (textLength > 0 && buffer[int(textLength - 1)] == '\r')
                --textLength;
        }
        // 8190 characters pass, 8191 stop the run. The bytes of the file are counted, before the
        // conversion from UTF-8.
        if (textLength > maximumLineLength) {
            appendLineMessage(analysisMessage);
            return Import::eImportFailed;
        }
        // The readers see a line as a C string: it ends at its first NUL byte.
        std::string line(buffer.constData(), std::size_t(textLength));
        const std::size_t nul = line.find('\0');
        if (nul != std::string::npos)
            line.resize(nul);
        // Inside an open field a blank line is part of the value, so the reader must see it.
        if (isFieldOpen() || !isBlankLine(line.c_str())) {
            m_SkipRow = false;
            // A line that is not valid UTF-8 stays as read and is taken as code page 1252. Each
            // line is judged by itself.
            if (StringFunctions::isValidUtf8(line)) {
                line = StringFunctions::utf8ToCp1252(line, dropped);
                // Filed under the line number, by which valueOfLine asks for it while the same
                // line is being handled.
                m_Dropped.add(m_LineNumber, dropped);
                dropped.clear();
            }
            // Set before importLine, so that the messages of setColumnValue name this line.
            m_RowLine = m_LineNumber;
            if (!importLine(line.c_str(), m_Target))
                return Import::eImportFailed;
        }
        // Blank lines count too, so the numbers in messages match the lines of the file.
        ++m_LineNumber;
        if (device.atEnd())
            break;
    }
    // Reached only at the end of the file: a read error, a line too long or a false from
    // importLine leaves the run without it.
    if (!finishLines())
        return Import::eImportFailed;
    return m_Result;
}

int ImportFileBase::getImportedDataSetsCount() const
{
    return m_DataRowCount;
}

int ImportFileBase::getImportSessionID() const
{
    int id = 0;
    if (!m_Session.importID.get(id))
        return 0;
    return id;
}

int ImportFileBase::columnOfField(int field)
{
    // By default a field's record-set column is its own enum value.
    return field;
}

int ImportFileBase::fieldOfName(const char* name)
{
    if (!name)
        return Import::eNoField;
    for (int field = 0; field < Import::eNoField; ++field) {
        if (std::strcmp(fieldNames[field], name) == 0)
            return field;
    }
    return Import::eNoField;
}

const char* ImportFileBase::nameOfField(int field)
{
    if (field < 0 || field >= Import::eNoField)
        return nullptr;
    return fieldNames[field];
}

bool ImportFileBase::isBlankLine(const char* line)
{
    if (!line)
        return true;
    for (const char* position = line; *position; ++position) {
        if (*position != ' ' && *position != '\t')
            return false;
    }
    return true;
}

std::string ImportFileBase::valueOfLine(std::string_view line, std::size_t begin) const
{
    // substr throws for a start beyond the end, so begin is capped; the value is then empty.
    begin = std::min(begin, line.size());
    std::string value;
    if (m_Dropped.inText(m_LineNumber, line)) {
        // For each character of the value, its position in the line. The value is the unbroken
        // rest here: begin 3 in a line of 6 characters gives 3, 4, 5.
        std::vector<std::size_t> kept(line.size() - begin);
        for (std::size_t index = 0; index < kept.size(); ++index)
            kept[index] = begin + index;
        if (m_Dropped.valueText(m_LineNumber, line, begin, line.size(), kept, value))
            return value;
    }
    return std::string(line.substr(begin));
}

void ImportFileBase::appendLineMessage(const std::string& message)
{
    m_ErrorText += "(Zeile " + std::to_string(m_LineNumber) + "):" + message;
}

void ImportFileBase::appendValueError(const std::string& heading, const std::string& line)
{
    // The heading goes only into an empty text, so it stands once above the list; after an earlier
    // message the line follows without it.
    if (m_ErrorText.empty())
        m_ErrorText = heading;
    m_ErrorText += line;
}

Node* ImportFileBase::childOf(Node* parent, const char* name)
{
    if (!parent)
        return nullptr;
    Node* child = parent->getNode(name);
    if (child)
        child->prepare();
    return child;
}

NodeTable* ImportFileBase::tableOf(Node* parent, const char* name)
{
    // dynamic_cast of null is null, so one test covers a missing child and a child that is no
    // table.
    NodeTable* table = dynamic_cast<NodeTable*>(childOf(parent, name));
    if (table)
        table->prepareChildren();
    return table;
}

void ImportFileBase::startSession()
{
    // The day is that of UTC, so around midnight it can differ from the local one.
    const QDate today = QDateTime::currentDateTimeUtc().date();
    m_Session.date = DataType(YRNDate(unsigned(today.day()), unsigned(today.month()), unsigned(today.year())));
    // A dry run writes no date to the target; only the session holds it.
    if (m_Simulate)
        return;
    if (Node* lastImport = childOf(m_Session.target, "LetztesImportDatum"))
        lastImport->setValue(m_Session.date);
}

ImportFileBase::RowHandle ImportFileBase::beginRow(int columnCount, bool isHeader)
{
    // Forgets the row of the booking before, so that no value can land in it when no new row is
    // made.
    m_CurrentRow = nullptr;
    if (m_Simulate) {
        m_CurrentRecordRow = m_RecordSet.addRow(columnCount);
        return { nullptr, m_CurrentRecordRow };
    }
    // A header gets an empty handle, as setColumnValue writes none of its texts to the table.
    if (!isHeader)
        m_CurrentRow = createDataSetsRow();
    return { m_CurrentRow, -1 };
}

bool ImportFileBase::setColumnValue(
    const RowHandle& handle, const char* columnName, const char* valueText, bool isHeader)
{
    const char* text = valueText ? valueText : "";
    const int field = fieldOfName(columnName);
    // An amount is read once: for the check here and for the value.
    double amount = 0.0;
    const bool amountRead = field == Import::eBetrag && readAmount(text, amount);
    // A blank amount is no error here and goes on to the steps below.
    if (!isHeader && field == Import::eBetrag && !isBlankLine(text) && !amountRead) {
        // The readers refuse such rows before they write them; this holds for every road into the
        // table, the dry run's included.
        if (handle.row && handle.row == m_CurrentRow) {
            if (NodeTable* table = tableOf(m_Session.target, "DataSets"))
                table->destroy(handle.row, true);
            m_CurrentRow = nullptr;
        }
        // Without a file line the row count serves: after 4 finished rows the message names 5.
        appendValueError(valueHeading, refusedLine(m_RowLine > 0 ? m_RowLine : m_RowCount + 1, amountReason(text)));
        return false;
    }
    if (m_Simulate) {
        if (field == Import::eNoField)
            return false;
        storeSimulatedValue(handle.recordRow, columnOfField(field), text, isHeader, field);
        return true;
    }
    if (isHeader) {
        m_SkipRow = true;
        return true;
    }
    const std::string errorLine
        = "Zeile " + std::to_string(m_RowLine > 0 ? m_RowLine : m_RowCount + 1) + ": " + text + "<br>";
    // This also catches further values of a booking whose earlier value was refused, since the
    // refusal cleared m_CurrentRow.
    if (!handle.row || handle.row != m_CurrentRow) {
        // No row could be made for the booking: a full table is reported once at the end of the run,
        // a missing one here.
        if (!m_TableFull)
            appendValueError(valueHeading, errorLine);
        return false;
    }
    const DataType value = field == Import::eBetrag ? amountValue(amountRead, amount) : convertValue(field, text);
    Node* cell = childOf(handle.row, columnName);
    if (cell && cell->setValue(value))
        return true;
    // A refused value, or a row without that column: the half-filled row goes.
    if (NodeTable* table = tableOf(m_Session.target, "DataSets"))
        table->destroy(handle.row, true);
    // The row no longer exists; with a null pointer finishRow fails instead of writing ids to it.
    m_CurrentRow = nullptr;
    appendValueError(valueHeading, errorLine);
    return false;
}

// The first reason found wins: a refusal while reading, then the date, the amount and last the
// shape. learnDateOrder leaves the date out, because it asks before the order of day and month is
// known.
std::string ImportFileBase::valueRefusal(const RowTexts& row, bool judgeDate)
{
    if (!row.readRefusal.empty())
        return row.readRefusal;
    if (judgeDate && row.dateRequired && !DateText::isReadableDate(row.date)) {
        if (row.dateInOpenField)
            return OpenFieldLines::reason(OpenFieldLines::Refusal::QuoteNotClosed);
        return std::string("kein g\xFCltiges Datum \"") + (row.date ? row.date : "") + "\"";
    }
    // An optional amount may be blank: "" passes, "abc" is refused. A required one gets no such
    // exception, but it is not read again when the reader has read it already.
    const bool amountRefused = row.amountRequired ? !row.amountRead && !isReadableAmount(row.amount)
                                                  : !isBlankLine(row.amount) && !isReadableAmount(row.amount);
    if (amountRefused) {
        if (row.amountInOpenField)
            return OpenFieldLines::reason(OpenFieldLines::Refusal::QuoteNotClosed);
        return amountReason(row.amount);
    }
    return row.shapeRefusal;
}

std::string ImportFileBase::refusalOf(const RowTexts& row)
{
    return valueRefusal(row, true);
}

void ImportFileBase::learnDateOrder(const RowTexts& row, bool allowApostropheYear)
{
    if (valueRefusal(row, false).empty())
        DateText::learnOrder(row.date, allowApostropheYear);
}

std::string ImportFileBase::amountReason(const char* text)
{
    return std::string("kein g\xFCltiger Betrag \"") + (text ? text : "") + "\"";
}

std::string ImportFileBase::refusedLine(int line, const std::string& reason)
{
    return "Zeile " + std::to_string(line) + ": " + reason
        + ", die Zeile wird nicht \xFC"
          "bernommen.<br>";
}

DataType ImportFileBase::convertValue(int field, const char* valueText)
{
    // A null text is converted like an empty one.
    const char* text = valueText ? valueText : "";
    switch (field) {
    case Import::eEmpfaenger:
    case Import::eKategorie:
    case Import::eUnterkategorie:
    case Import::eVerwendungszweck:
    case Import::eBuchungstext:
        return DataType(text);
    case Import::eDatum: {
        // Read in the order learnt from the file; the readers teach it only from rows they take.
        DateText date(false);
        date.learnsOrder = false;
        date.parse(text);
        return DataType(date.toDate());
    }
    case Import::eBetrag: {
        double amount = 0.0;
        const bool read = readAmount(text, amount);
        return amountValue(read, amount);
    }
    default:
        return DataType();
    }
}

DataType ImportFileBase::amountValue(bool read, double amount)
{
    // A text that is no number is no amount, never 0,00.
    if (read && amount >= YRNCurrency::MIN_CURRENCY && amount <= YRNCurrency::MAX_CURRENCY)
        return DataType(YRNCurrency(amount));
    return DataType();
}

DataType ImportFileBase::convertValue(const char* columnName, const char* valueText)
{
    return convertValue(fieldOfName(columnName), valueText);
}

bool ImportFileBase::storeSimulatedValue(int recordRow, int column, const char* valueText, bool isHeader, int field)
{
    std::string text = valueText ? valueText : "";
    // A header keeps its text. Booking fields go through convertValue as in a table run, so the
    // dry run shows the converted value and not the file's text.
    if (isHeader)
        m_SkipRow = true;
    else if (field != Import::eNoField)
        text = convertValue(field, text.c_str()).asString(true, 2);
    return m_RecordSet.setCell(recordRow, column, text, isHeader);
}

Node* ImportFileBase::appendRow(Node* parent, const char* tableName)
{
    NodeTable* table = tableOf(parent, tableName);
    if (!table)
        return nullptr;
    const int count = table->getRowCount();
    // Rows are numbered from 1 in 16 bits: with 65534 rows the new index is 65535, the last
    // possible one; after that the cast would wrap to 0.
    if (count >= UINT16_MAX)
        return nullptr;
    const uint16_t index = uint16_t(count + 1);
    if (table->create(index) == 0)
        return nullptr;
    Node* row = table->getRow(index);
    if (row)
        row->prepare();
    return row;
}

Node* ImportFileBase::createDataSetsRow()
{
    if (!m_TableFull) {
        if (Node* row = appendRow(m_Session.target, "DataSets"))
            return row;
        // A table that takes no further row stays full for the rest of the run.
        m_TableFull = tableOf(m_Session.target, "DataSets") != nullptr;
    }
    // The booking that first finds the table full comes through here too, so it is counted with
    // the later ones.
    if (m_TableFull)
        ++m_RowsNotTaken;
    return nullptr;
}

bool ImportFileBase::attachRowIds(Node* row)
{
    if (!row)
        return false;
    Node* importID = childOf(row, "ImportID");
    if (!importID || !importID->setValue(m_Session.importID))
        return false;
    // Taken only after the ImportID was stored, so a row that fails there uses up no unique ID.
    const DataType uniqueID = takeNextUniqueID();
    Node* uniqueIDNode = childOf(row, "UniqueID");
    return uniqueIDNode && uniqueIDNode->setValue(uniqueID);
}

DataType ImportFileBase::takeNextUniqueID()
{
    Node* next = childOf(m_Session.target, "NextUniqueID");
    if (!next)
        return DataType();
    long long id = 0;
    // At LLONG_MAX the counter cannot be raised without overflow, so an empty value is answered
    // instead of an ID.
    if (!next->getValue().get(id) || id == LLONG_MAX)
        return DataType();
    // A counter of 17 gives this booking 17 and then holds 18.
    next->setValue(DataType(id + 1));
    return DataType(id);
}

Node* ImportFileBase::writeSessionRow()
{
    Node* row = appendRow(m_Session.target, "Importsessions");
    if (!row)
        return nullptr;
    const std::pair<const char*, DataType> values[] = {
        { "ImportDatum", m_Session.date },
        { "ImportInfo", m_Session.info },
        { "ImportID", m_Session.importID },
        { "ImportTyp", DataType(m_Session.format) },
        { "ImportFileName", m_Session.fileName },
    };
    // A missing column or a refused value ends the writing with null, before the import ID is
    // raised; finishRow then answers false.
    for (const auto& [name, value] : values) {
        Node* cell = childOf(row, name);
        if (!cell || !cell->setValue(value))
            return nullptr;
    }
    long long id = 0;
    // Counted up from the session's own ID, the one this run's bookings carry: if that is 7, the
    // next run gets 8.
    if (Node* next = childOf(m_Session.target, "NextImportID"); next && m_Session.importID.get(id) && id < LLONG_MAX)
        next->setValue(DataType(id + 1));
    return row;
}

bool ImportFileBase::finishRow(bool skip)
{
    m_SkipRow = skip;
    // A booking without room in the full table was counted when its row could not be made.
    if (!m_Simulate && !skip && !m_CurrentRow && m_TableFull)
        return true;
    // Dry runs and skipped rows need no ids. For a row that setColumnValue destroyed, m_CurrentRow
    // is null, so attachRowIds fails and the row is not counted.
    const bool ok = m_Simulate || skip || attachRowIds(m_CurrentRow);
    if (!ok)
        return false;
    // Skipped rows count here, but not in m_DataRowCount, which finishRun compares with the room
    // in the table.
    ++m_RowCount;
    if (skip)
        return true;
    ++m_DataRowCount;
    if (m_SessionWritten || m_Simulate)
        return true;
    // Set before the writing, so that a session row that fails is not tried again with the next
    // booking.
    m_SessionWritten = true;
    if (Node* newData = childOf(m_Session.target, "NeueDatenVorhanden"))
        newData->setValue(DataType(true));
    return writeSessionRow() != nullptr;
}
