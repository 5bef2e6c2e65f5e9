#pragma once

#include "importfilebase.h"
#include "qifrecord.h"

#include <list>
#include <map>
#include <string>
#include <utility>

// The reader of Quicken Interchange Format files: sections opened by a header line ("!Type:Bank"),
// records of lines with a one-letter field code, each record ended by "^". The records of the
// account sections and the budgets of category lists become bookings, written after the whole
// file was read; the other sections are skipped.
class GleanerQIF : public ImportFileBase
{
public:
    // Sections 0 to 9 are read, 12 is skipped, 13 is the state before the first header.
    static constexpr int categorySection = 9;
    static constexpr int skippedSection = 12;
    static constexpr int noSection = 13;

    GleanerQIF();

    const char* getFileExtension() const override;
    int importFile(const ImportInputParams& params) override;
    bool importLine(const char* line, Node* target) override;
    int columnOfField(int field) override;
    virtual bool writeRecords(const ImportInputParams& params);

private:
    bool matchHeader(const char* line);
    bool parseFieldLine(const char* line);
    bool storeRecord();
    void appendUnknownEntry(const char* line);

    std::map<std::string, std::pair<int, std::string>> m_Headers;
    std::list<QifRecord> m_Records;
    int m_Section = noSection;
    QifRecord m_Current;
    bool m_RecordStart = false;
};
