#pragma once

#include "columnassignment.h"
#include "gleanerglobal.h"
#include "import.h"
#include "importinputparams.h"
#include "importrecordset.h"

#include <list>
#include <memory>
#include <string>

class GleanerBase;

// The import facade: fill an ImportInputParams, call importFile, then read the results. Each run
// builds a new import module for the format that the file name's extension selects; a copy of a
// facade shares the module of the original.
class GLEANER_EXPORT ImportExternData
{
public:
    struct FileFormatInfo
    {
        Import::E_SupportedImportFormats format = Import::eCSV;
        // German, code page 1252.
        std::string description;
        // Without dot, lower case.
        std::string extension;
    };

    // Holds the list of supported formats.
    class GLEANER_EXPORT FileFormatInfoListCreator
    {
    public:
        FileFormatInfoListCreator();
        FileFormatInfoListCreator(const FileFormatInfoListCreator& other) = default;
        FileFormatInfoListCreator(FileFormatInfoListCreator&& other) noexcept = default;
        FileFormatInfoListCreator& operator=(const FileFormatInfoListCreator& other) = default;
        FileFormatInfoListCreator& operator=(FileFormatInfoListCreator&& other) noexcept = default;
        ~FileFormatInfoListCreator() = default;

        std::list<FileFormatInfo> m_List;
    };

    ImportExternData();
    ImportExternData(const ImportExternData& other);
    ImportExternData& operator=(const ImportExternData& other);
    virtual ~ImportExternData();

    // One import run. The delimiter and the assignment are used only for the format eCSV.
    Import::E_ImortFileResult importFile(const ImportInputParams& params, char delimiter, ColumnAssignment* assignment);

    // The delimiter that the last dry run of a CSV file proposes, else the CSV module's own; ','
    // without a CSV module.
    char getBestDelimiter() const;
    std::string getErrorMsg() const;
    // Null without a module.
    const char* getFileExtension() const;
    int getLastImportedDataSetsCount() const;
    int getLastImportedSessionID() const;
    const ImportRecordSet& getLastSimulatedImport() const;

    static const std::list<FileFormatInfo>& getSupportedFileFormats();
    // Fills the format list; does nothing when it is filled already.
    static void initFileFormatList();

protected:
    bool create(std::string fileName);
    bool create(Import::E_SupportedImportFormats format);
    void assignColumns(const ColumnAssignment& assignment);
    void setDelimiterChar(char delimiter);
    void setupDefaultColumnAssignmentTXI();

    std::shared_ptr<GleanerBase> m_Module;
    int m_Format = Import::eNoFormat;

private:
    static FileFormatInfoListCreator& fileFormatInfoListCreator();
    static void fillFileFormatList(std::list<FileFormatInfo>& list);
};
