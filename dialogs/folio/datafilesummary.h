#pragma once

#include <string>

// What a data file is, as far as its summary tells.
enum DataFileKind
{
    DataFileTaxCase = 0,
    DataFileUtilityCostStatement = 1,
    DataFileEstatePlan = 2,
    DataFileUnclassified = 3
};

// The summary of one data file, read by ScanFileThread. Texts are 8-bit, code page 1252.
struct DataFileSummary
{
    enum Mode
    {
        AllValues = 0,
        Preview = 1,
        OverwritePrompt = 2,
        DetailsBox = 3
    };
    enum Status
    {
        ReadByDataManager = 0,
        ShellInformationOnly = 1,
        NothingRead = 2
    };

    int mode = AllValues;
    std::string typeText;
    std::string datesText;
    std::string filePath;
    std::string person;
    std::string modifiedText;
    std::string year;
    // The path that was read; the dialog matches answers with its current selection by it.
    std::string path;
    std::string allValues;
    std::string comment;
    int elsterCount = -1;
    int noticeCount = -1;
    std::string elsterText;
    int status = NothingRead;
    std::string version;
    std::string objectList;
    std::string periodStart;
    std::string periodEnd;
    std::string statementPeriod;
    int objectCount = 0;
    int kind = DataFileUnclassified;
};
