/*
 * Chooses an import module by the file name's extension, gives it the CSV settings, runs it and
 * passes its results on. importFile fixes the order: create replaces the module, the caller's
 * columns and delimiter follow, then the module reads the file. The getters ask the module of the
 * last create, so they answer for the last run and fall back to neutral values when there is none.
 * The format list and the century window are static, so all instances share them.
 */
#include "importexterndata.h"

#include "datetext.h"
#include "gleanercsv.h"
#include "gleanerqif.h"
#include "gleanerstarmoney.h"
#include "node.h"
#include "yrnschemacontext.h"

#include <QString>

ImportExternData::FileFormatInfoListCreator::FileFormatInfoListCreator()
{
    fillFileFormatList(m_List);
}

ImportExternData::ImportExternData() = default;

ImportExternData::ImportExternData(const ImportExternData& other) = default;

ImportExternData& ImportExternData::operator=(const ImportExternData& other) = default;

ImportExternData::~ImportExternData() = default;

ImportExternData::FileFormatInfoListCreator& ImportExternData::fileFormatInfoListCreator()
{
    // A local static is built at the first call, so the list is ready whichever static initialiser
    // asks for it first.
    static FileFormatInfoListCreator creator;
    return creator;
}

void ImportExternData::fillFileFormatList(std::list<FileFormatInfo>& list)
{
    // The creator's constructor fills the list already, so a later initFileFormatList must not add
    // the entries a second time.
    if (!list.empty())
        return;
    list.push_back({ Import::eStarMoney, "Star Money (ssx Datei)", "ssx" });
    // create takes the first entry whose extension matches, so the order counts: both this format
    // and eLexwareOffice use "csv", and a file name selects this one.
    list.push_back({ Import::eCSV, "Komma getrennte Liste (csv Datei)", "csv" });
    list.push_back({ Import::eQIF, "Quicken (qif Datei)", "qif" });
    list.push_back({ Import::eSDI, "Steuer-Daten-Import (sdi Datei)", "sdi" });
    list.push_back({ Import::eLexwareOffice, "Lexware Office (csv Datei)", "csv" });
}

const std::list<ImportExternData::FileFormatInfo>& ImportExternData::getSupportedFileFormats()
{
    return fileFormatInfoListCreator().m_List;
}

void ImportExternData::initFileFormatList()
{
    fillFileFormatList(fileFormatInfoListCreator().m_List);
}

Import::E_ImortFileResult ImportExternData::importFile(
    const ImportInputParams& params, char delimiter, ColumnAssignment* assignment)
{
    try {
        // The window is set before the module reads any date. It stays set afterwards: a run
        // without a schema context uses the value of an earlier run.
        if (params.m_TargetNode) {
            if (const YRNSchemaContext* context = params.m_TargetNode->getSchemaContext())
                DateText::s_CenturyWindowStart = context->getCenturyWindowStart();
        }
        if (!create(params.m_FileName))
            return Import::eImportFailed;
        // create has already given eSDI its fixed columns and ';', which the caller's values would
        // overwrite here.
        if (m_Format == Import::eCSV) {
            if (assignment)
                assignColumns(*assignment);
            setDelimiterChar(delimiter);
        }
        if (!m_Module || !params.m_TargetNode)
            return Import::eImportFailed;
        const int result = m_Module->importFile(params);
        // The module answers a plain int; a value outside the enum's range counts as a failure
        // instead of being cast.
        if (result < Import::eImportFailed || result > Import::eImportNotAssigned)
            return Import::eImportFailed;
        return Import::E_ImortFileResult(result);
    } catch (...) {
        // No exception leaves the facade. A module already built stays in m_Module, so getErrorMsg
        // can still ask it.
        return Import::eImportFailed;
    }
}

bool ImportExternData::create(std::string fileName)
{
    // "Umsatz.2024.QIF" gives the extension "QIF" and, as case is ignored, eQIF. A name without a
    // dot or with an unknown extension stays eCSV.
    Import::E_SupportedImportFormats format = Import::eCSV;
    const std::size_t dot = fileName.rfind('.');
    if (dot != std::string::npos) {
        const QString extension = QString::fromStdString(fileName.substr(dot + 1));
        for (const FileFormatInfo& info : getSupportedFileFormats()) {
            if (extension.compare(QString::fromStdString(info.extension), Qt::CaseInsensitive) == 0) {
                format = info.format;
                break;
            }
        }
    }
    return create(format);
}

bool ImportExternData::create(Import::E_SupportedImportFormats format)
{
    // Only this facade's share is released: a copy made earlier keeps the old module and its
    // results.
    m_Module.reset();
    m_Format = format;
    switch (format) {
    case Import::eStarMoney:
        m_Module = std::make_shared<GleanerStarMoney>();
        break;
    case Import::eCSV:
    case Import::eLexwareOffice:
        m_Module = std::make_shared<GleanerCSV>();
        break;
    case Import::eQIF:
        m_Module = std::make_shared<GleanerQIF>();
        break;
    case Import::eSDI:
        m_Module = std::make_shared<GleanerCSV>();
        // Works on m_Module, so the module must exist before this call.
        setupDefaultColumnAssignmentTXI();
        break;
    default:
        break;
    }
    // GleanerCSV serves three formats, so the module must be told which one it was made for.
    if (m_Module)
        m_Module->setFormat(format);
    return bool(m_Module);
}

void ImportExternData::assignColumns(const ColumnAssignment& assignment)
{
    // For a null module or one that takes no assignment the cast gives null, and the assignment is
    // dropped without a message.
    if (auto* reader = dynamic_cast<ImportCSVInterface*>(m_Module.get()))
        reader->setColumnAssignment(assignment);
}

void ImportExternData::setDelimiterChar(char delimiter)
{
    if (auto* reader = dynamic_cast<GleanerCSV*>(m_Module.get()))
        reader->setDelimiter(delimiter);
}

void ImportExternData::setupDefaultColumnAssignmentTXI()
{
    ColumnAssignment assignment;
    // Pairs of file column, counted from 0, and booking field: column 1 is the amount, column 2
    // the date.
    assignment.m_Entries = {
        { 0, Import::eVerwendungszweck },
        { 1, Import::eBetrag },
        { 2, Import::eDatum },
        { 3, Import::eEmpfaenger },
        { 4, Import::eKategorie },
        { 5, Import::eUnterkategorie },
        { 6, Import::eBuchungstext },
    };
    assignColumns(assignment);
    setDelimiterChar(';');
}

char ImportExternData::getBestDelimiter() const
{
    if (const auto* reader = dynamic_cast<const GleanerCSV*>(m_Module.get()))
        return reader->detectDelimiter();
    return ',';
}

std::string ImportExternData::getErrorMsg() const
{
    return m_Module ? m_Module->getErrorMessage() : std::string();
}

const char* ImportExternData::getFileExtension() const
{
    return m_Module ? m_Module->getFileExtension() : nullptr;
}

int ImportExternData::getLastImportedDataSetsCount() const
{
    return m_Module ? m_Module->getImportedDataSetsCount() : 0;
}

int ImportExternData::getLastImportedSessionID() const
{
    return m_Module ? m_Module->getImportSessionID() : 0;
}

const ImportRecordSet& ImportExternData::getLastSimulatedImport() const
{
    // The reference comes from the module, so it must not be kept over the next importFile, which
    // releases that module.
    if (m_Module)
        return m_Module->getRecordSet();
    static const ImportRecordSetImpl empty;
    return empty;
}
