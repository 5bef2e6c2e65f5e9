/*
 * Turns a QIF file into table rows in two passes: the lines are gathered into a list of records,
 * and the list is written once the reading has not failed. importLine switches the section through
 * matchHeader, skips the line, or hands it to parseFieldLine, which fills m_Current until a "^"
 * line stores a copy. m_Section and m_RecordStart carry the state from line to line. The column
 * order in writeRecords and the places in columnOfField must agree.
 */
#include "gleanerqif.h"

#include "import.h"
#include "yrnstringfunctions.h"

#include <charconv>
#include <string_view>

namespace {

// Each character gets a strip pass of its own, so their order counts: with "\r \t" a carriage
// return at the end goes first, and blanks before it can then go too.
std::string stripped(const std::string& text, const char* characters)
{
    std::string result = text;
    for (const char* character = characters; *character; ++character)
        result = YRNStringFunctions::strip(result, YRNStringFunctions::StripBoth, *character);
    return result;
}

// std::to_chars ignores the locale, so the text has a decimal point everywhere. The largest double
// has 309 digits before the point, so the buffer holds every finite value; no terminating zero is
// written, hence the end taken from result.ptr.
std::string twoDecimals(double value)
{
    char buffer[400];
    const std::to_chars_result result
        = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (result.ec != std::errc())
        return std::string();
    return std::string(buffer, result.ptr);
}

} // namespace

// The category comes from the section header, not from the record's own lines, so it is kept from
// one record to the next (false) and dropped when a new section begins (true).
void QifRecord::clear(bool withKategorie)
{
    if (withKategorie)
        kategorie.clear();
    verwendungszweck.clear();
    datum.reset();
    dateText.clear();
    betrag.clear();
    empfaenger.clear();
    buchungstext.clear();
    unterkategorie.clear();
    quantity.clear();
    price.clear();
    commission.clear();
    security.clear();
    budgetTotal = 0.0;
    unreadableBudget.clear();
    inSplit = false;
    line = 0;
}

namespace {

// What a record is judged by: its date, and its amount or the first budget amount that is no number
// (an empty amount is booked empty).
ImportFileBase::RowTexts rowTexts(const QifRecord& record)
{
    ImportFileBase::RowTexts texts;
    texts.date = record.dateText.c_str();
    texts.amount = record.unreadableBudget.empty() ? record.betrag.c_str() : record.unreadableBudget.c_str();
    return texts;
}

} // namespace

// Each header leads to its section number and the category text its bookings get. Entries with
// skippedSection pass silently, unlike "!Type:" headers missing here, which are reported. The
// texts are in code page 1252.
GleanerQIF::GleanerQIF()
    : m_Headers {
        { "!Type:Bank", { 0, "Bankkonten" } },
        { "!Type:Cash", { 1, "Bargeldkonten" } },
        { "!Type:CCard", { 2, "Kreditkartenkonten" } },
        { "!Type:Invst", { 3, "Wertpapierkonten" } },
        { "!Type:Oth A", { 4, "Verm\xF6genskonten" } },
        { "!Type:Oth L", { 5, "Verbindlichkeitskonten" } },
        { "!Type:Invoice", { 6, "Rechnungskonten" } },
        { "!Type:Tax", { 7, "Steuerkonten" } },
        { "!Type:Bill", { 8, "Belegkonten" } },
        { "!Type:Cat", { categorySection, "Andere Einnahmen/Ausgaben" } },
        { "!Type:Class", { skippedSection, "Klasse" } },
        { "!Type:Memorized", { skippedSection, "Memo" } },
        { "!Account", { skippedSection, "Account" } },
        { "!Option:AutoSwitch", { skippedSection, "Option:AutoSwitch" } },
        { "!Clear:AutoSwitch", { skippedSection, "Clear:AutoSwitch" } },
        { "!Option:MDY", { skippedSection, "Option:MDY" } },
    }
{ }

const char* GleanerQIF::getFileExtension() const
{
    return "qif";
}

// The state of an earlier run is reset, so that the file must open with a header again. m_Current
// needs no reset here, as matchHeader clears it before a field line can reach it.
int GleanerQIF::importFile(const ImportInputParams& params)
{
    m_Section = noSection;
    m_RecordStart = false;
    m_Records.clear();
    const int result = ImportFileBase::importFile(params);
    if (result == Import::eImportFailed)
        return Import::eImportFailed;
    writeRecords(params);
    return finishRun(result);
}

bool GleanerQIF::importLine(const char* line, Node* /*target*/)
{
    if (m_Section == noSection) {
        if (matchHeader(line))
            return true;
        appendLineMessage("Keine g\xFCltige QIF-Datei");
        return false;
    }
    // Within a record no header is looked for, so a field line cannot change the section. A header
    // sets m_RecordStart itself, so "!Option:AutoSwitch" followed at once by "!Account" is read as
    // two headers.
    if (m_RecordStart && matchHeader(line))
        return true;
    if (m_Section < skippedSection)
        return parseFieldLine(line);
    // A section without bookings: every line up to the end of its record is skipped.
    const std::string text = stripped(line ? line : "", " \t");
    m_RecordStart = !text.empty() && text[0] == '^';
    return true;
}

// Answers whether the line opened a section; if not, the state is unchanged and the caller decides
// about the line. A listed header must match the whole stripped line, case included.
bool GleanerQIF::matchHeader(const char* line)
{
    const std::string text = stripped(line ? line : "", "\r \t");
    const auto found = m_Headers.find(text);
    if (found != m_Headers.end()) {
        // The file names its date order: month first for every date of the file.
        if (text == "!Option:MDY")
            DateText::s_DateOrder = DateText::MonthFirst;
        m_Section = found->second.first;
        // Nothing of the records before reaches the first record of the new section.
        m_Current.clear(true);
        m_Current.kategorie = found->second.second;
        m_RecordStart = true;
        return true;
    }
    // Other types ("!Type:Prices", "!Type:Security") hold prices or lists, not bookings.
    if (text.compare(0, 6, "!Type:") != 0)
        return false;
    m_Section = skippedSection;
    m_Current.clear(true);
    m_RecordStart = true;
    // The literal is split after \xFC because the "b" that follows is a hex digit and would be
    // read as part of the escape.
    appendLineMessage("Abschnitt " + text
        + " enth\xE4lt keine Buchungen und wird \xFC"
          "bersprungen\r\n");
    return true;
}

void GleanerQIF::appendUnknownEntry(const char* line)
{
    appendLineMessage(std::string("Unbekannter Eintrag:") + (line ? line : "") + " wird ignoriert\r\n");
}

bool GleanerQIF::parseFieldLine(const char* line)
{
    const std::string text = stripped(line ? line : "", " \t");
    const char code = text.empty() ? '\0' : text[0];
    const std::string value = text.empty() ? std::string() : text.substr(1);
    // An amount is read as the file wrote it, also where the conversion to code page 1252 dropped
    // characters of it: the line from its code on, stripped as above.
    const auto amountText = [this, line, &value]() {
        const std::string_view whole(line ? line : "");
        const std::size_t code = whole.find_first_not_of(" \t");
        if (code == std::string_view::npos)
            return value;
        const std::string written = stripped(valueOfLine(whole, code), " \t");
        return written.empty() ? value : written.substr(1);
    };
    bool answer = true;
    bool endOfRecord = false;
    if (m_RecordStart)
        m_Current.line = m_LineNumber;
    // The letters differ between the two kinds of sections: "D" is a description here but the date
    // below, and "I" is passed over here but is the price below.
    if (m_Section == categorySection) {
        switch (code) {
        case 'N':
            m_Current.unterkategorie = value;
            break;
        case 'D':
            m_Current.verwendungszweck = value;
            break;
        case 'B': {
            const std::string budget = amountText();
            double amount = 0.0;
            // The first budget that is neither blank nor readable is kept; rowTexts puts it in the
            // place of the sum when the record is judged.
            if (!readAmount(budget.c_str(), amount) && !isBlankLine(budget.c_str())
                && m_Current.unreadableBudget.empty())
                m_Current.unreadableBudget = budget;
            m_Current.budgetTotal += amount;
            m_Current.betrag = twoDecimals(m_Current.budgetTotal);
            // The plus is added before the opening words are, so the first amount gets none, and a
            // negative one brings its own sign. Amounts of 10, 5 and -3 leave "12.00" in betrag
            // and a plus only before the 5.
            if (!m_Current.buchungstext.empty() && amount >= 0)
                m_Current.buchungstext += " + ";
            if (m_Current.buchungstext.empty())
                m_Current.buchungstext = "Summe aus:";
            m_Current.buchungstext += DataType(amount).asString(true, 2);
            break;
        }
        case 'E':
        case 'I':
        case 'R':
        case 'T':
            break;
        case '^':
            endOfRecord = true;
            break;
        default:
            appendUnknownEntry(line);
            break;
        }
    } else {
        switch (code) {
        case 'D': {
            // A date among the split lines belongs to the split; the booking keeps its own.
            if (m_Current.inSplit)
                break;
            // The date is read in the order it teaches; it teaches once its record is booked.
            const int orderBefore = DateText::s_DateOrder;
            DateText::learnOrder(value.c_str(), true);
            m_Current.datum.learnsOrder = false;
            const bool read = m_Current.datum.parse(value.c_str());
            DateText::s_DateOrder = orderBefore;
            m_Current.dateText = value;
            if (!read) {
                appendLineMessage("Ung\xFCltiges Datumsformat");
                answer = false;
            }
            break;
        }
        // Both codes fill the same field, so the later line wins. The "$" amounts of split lines
        // are passed over below, and the booking keeps its total.
        case 'T':
        case 'U':
            m_Current.betrag = amountText();
            break;
        case 'M':
            m_Current.verwendungszweck = value;
            break;
        case 'N':
            m_Current.buchungstext = value;
            break;
        case 'P':
            m_Current.empfaenger = value;
            break;
        case 'L':
            m_Current.unterkategorie = value;
            break;
        case 'Q':
            m_Current.quantity = value;
            break;
        case 'I':
            m_Current.price = value;
            break;
        case 'O':
            m_Current.commission = value;
            break;
        case 'Y':
            m_Current.security = value;
            break;
        case 'S':
            m_Current.inSplit = true;
            break;
        case '$':
        case '%':
        case 'A':
        case 'C':
        case 'E':
        case 'F':
            break;
        case '^':
            endOfRecord = true;
            break;
        default:
            appendUnknownEntry(line);
            break;
        }
    }
    // The date order is learnt and the record copied while m_Current is still filled. The clear
    // keeps the category, since the next record belongs to the same section unless a header
    // follows.
    if (endOfRecord) {
        learnDateOrder(rowTexts(m_Current), true);
        answer = storeRecord();
        m_Current.clear(false);
    }
    m_RecordStart = code == '^';
    return answer;
}

bool GleanerQIF::storeRecord()
{
    if (m_Current.kategorie.empty()) {
        appendLineMessage("Ung\xFCltiger Datensatz");
        return false;
    }
    // A category without a budget line is no booking; it is left out without an error.
    if (m_Section == categorySection && m_Current.betrag.empty())
        return true;
    // Quantity, price and commission have no column of their own, so without a memo they become
    // the description: "ABC", "10", "5" and "2" give "ABC   10 Stück  a 5  Nebenkosten: 2". Empty
    // parts drop out.
    if (m_Current.verwendungszweck.empty() && !m_Current.security.empty()) {
        std::string description = m_Current.security + "   ";
        if (!m_Current.quantity.empty())
            description += m_Current.quantity
                + " St\xFC"
                  "ck ";
        if (!m_Current.price.empty())
            description += " a " + m_Current.price;
        if (!m_Current.commission.empty())
            description += "  Nebenkosten: " + m_Current.commission;
        m_Current.verwendungszweck = description;
    }
    m_Records.push_back(m_Current);
    return true;
}

bool GleanerQIF::writeRecords(const ImportInputParams& /*params*/)
{
    static const char* const columns[]
        = { "Kategorie", "Verwendungszweck", "Datum", "Betrag", "Empfaenger", "Unterkategorie", "Buchungstext" };
    const RowHandle header = beginRow(7, true);
    for (const char* column : columns)
        setColumnValue(header, column, column, true);
    finishRow(true);
    for (const QifRecord& record : m_Records) {
        m_RowLine = record.line;
        const std::string refusal = refusalOf(rowTexts(record));
        if (!refusal.empty()) {
            appendValueError(valueHeading, refusedLine(record.line, refusal));
            continue;
        }
        const RowHandle handle = beginRow(7, false);
        // Needs a variable of its own, as texts keeps a pointer into it.
        const std::string date = record.datum.toText();
        const char* const texts[]
            = { record.kategorie.c_str(), record.verwendungszweck.c_str(), date.c_str(), record.betrag.c_str(),
                  record.empfaenger.c_str(), record.unterkategorie.c_str(), record.buchungstext.c_str() };
        bool written = true;
        for (int index = 0; index < 7 && written; ++index)
            written = setColumnValue(handle, columns[index], texts[index], false);
        // Once the table is full the remaining records are only counted.
        if (!written && !(isTableFull() && !handle.row))
            return false;
        finishRow(false);
    }
    return true;
}

int GleanerQIF::columnOfField(int field)
{
    // The answer is the place in the written row, not the field's number: eBetrag is 6 in the
    // enum, but "Betrag" stands fourth in the columns, so it answers 3. An unlisted field answers
    // 0, like eKategorie.
    switch (field) {
    case Import::eKategorie:
        return 0;
    case Import::eVerwendungszweck:
        return 1;
    case Import::eDatum:
        return 2;
    case Import::eBetrag:
        return 3;
    case Import::eEmpfaenger:
        return 4;
    case Import::eUnterkategorie:
        return 5;
    case Import::eBuchungstext:
        return 6;
    default:
        return 0;
    }
}
