/*
 * Turns '|'-separated lines into table rows while they are read. The base class joins and splits a
 * line and hands its 21 fields to storeRow, which takes the first row as titles, judges the later
 * ones by date and amount and then sets seven columns. A refused row or a value that cannot be set
 * answers false, save when the table is full.
 */
#include "gleanerstarmoney.h"

#include <cstring>

GleanerStarMoney::GleanerStarMoney()
{
    m_Delimiter = '|';
}

const char* GleanerStarMoney::getFileExtension() const
{
    return "ssx";
}

int GleanerStarMoney::importFile(const ImportInputParams& params)
{
    return finishRun(ImportCSVBase<ImportDataSetStartMoney>::importFile(params));
}

// Null gives an empty text. The length check keeps a lone quote character from counting as a pair;
// one pair is removed, not nested ones.
std::string GleanerStarMoney::unquote(const char* text)
{
    if (!text)
        return std::string();
    const std::size_t length = std::strlen(text);
    if (length >= 2 && text[0] == '"' && text[length - 1] == '"')
        return std::string(text + 1, length - 2);
    return std::string(text);
}

bool GleanerStarMoney::storeRow(char** fields, int count, int rowsSoFar)
{
    if (count != ImportDataSetStartMoney::fieldLimit)
        return false;
    // Fields 4 to 17 are joined without a separator. The result is unquoted again because a pair
    // may span pieces: "\"Rent" and " May\"" become "Rent May".
    std::string purpose;
    for (int index = 4; index <= 17; ++index)
        purpose += unquote(fields[index]);
    purpose = unquote(purpose.c_str());
    const bool isHeader = rowsSoFar == 0;
    if (!isHeader) {
        RowTexts texts;
        texts.date = fields[0];
        texts.amount = fields[2];
        // A refused row stops the run, as every refused value does.
        const std::string refusal = refusalOf(texts);
        if (!refusal.empty()) {
            appendValueError(valueHeading, refusedLine(m_RowLine, refusal));
            return false;
        }
        // Refused rows have left by now, so they teach nothing.
        learnDateOrder(texts);
    }
    const RowHandle handle = beginRow(7, isHeader);
    const std::string payee = unquote(fields[1]);
    const std::string category = unquote(fields[19]);
    const std::string subcategory = unquote(fields[20]);
    const std::string bookingText = unquote(fields[18]);
    const std::pair<const char*, const char*> values[] = {
        { "Empfaenger", payee.c_str() },
        { "Kategorie", category.c_str() },
        { "Unterkategorie", subcategory.c_str() },
        { "Verwendungszweck", purpose.c_str() },
        { "Buchungstext", bookingText.c_str() },
        { "Datum", fields[0] },
        { "Betrag", fields[2] },
    };
    for (const auto& [name, text] : values) {
        if (!setColumnValue(handle, name, text, isHeader))
            // Once the table is full the rest of the file is only counted.
            return isTableFull() && !handle.row;
    }
    return true;
}
