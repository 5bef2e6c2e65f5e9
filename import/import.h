#pragma once

// The codes of the import library's boundary.
namespace Import {

enum E_SupportedImportFormats
{
    eStarMoney = 0,
    eCSV = 1,
    eQIF = 2,
    eSDI = 3,
    eLexwareOffice = 4,
    eNoFormat = 99
};

// The result of one import run.
enum E_ImortFileResult
{
    eImportFailed = 0,
    eImportDone = 1,
    eImportSimulated = 2,
    eImportNotAssigned = 3
};

// The booking fields, each named by the column of a "DataSets" row that receives it.
enum E_ImportField
{
    eEmpfaenger = 0,
    eKategorie = 1,
    eUnterkategorie = 2,
    eVerwendungszweck = 3,
    eBuchungstext = 4,
    eDatum = 5,
    eBetrag = 6,
    eNoField = 7
};

} // namespace Import
