/*
 * Describes an existing data file to the user, either in the question before overwriting it or in
 * a details box. Both dialogs fill a DataFileSummary through the scan thread's readNow and turn it
 * into text with buildSummaryText. The thread starts with the object and is stopped by its
 * destructor.
 */
#include "commonextension.h"

#include "foliotext.h"
#include "scanfilethread.h"

#include <QGuiApplication>
#include <QMessageBox>

CommonExtension::CommonExtension(IYRNDataFileInfo* dataFileInfo)
    : m_scanFileThread(std::make_unique<ScanFileThread>(dataFileInfo, nullptr))
{
    m_scanFileThread->start();
}

CommonExtension::~CommonExtension()
{
    stopScanFileThread();
}

void CommonExtension::setKindLabels(int) { }

void CommonExtension::stopScanFileThread()
{
    // The window is detached before the stop, so that the ending thread has none left to notify.
    m_scanFileThread->setNotifyWindow(nullptr);
    m_scanFileThread->stop(50);
}

std::string CommonExtension::buildSummaryText(const DataFileSummary& record)
{
    // Other states carry no usable fields, so the text stays empty.
    if (record.status != DataFileSummary::ReadByDataManager)
        return {};
    switch (record.kind) {
    case DataFileTaxCase: {
        std::string text = record.typeText + "\r\n" + record.datesText + "\r\n" + record.person;
        if (record.elsterCount > 0)
            text += "\r\n" + record.elsterText;
        // The comment is added after indenting and therefore starts at the left margin.
        return indentLines(text, 4) + "\r\n" + record.comment;
    }
    case DataFileUtilityCostStatement: {
        const std::string text = "Dateityp: " + record.typeText + "\r\nVersion: " + record.version + "\r\n"
            + record.datesText + "\r\nVermieter: " + record.person + "\r\n" + record.statementPeriod + "\r\n\r\n"
            + record.objectList;
        return indentLines(text, 4) + "\r\n" + record.comment;
    }
    case DataFileEstatePlan:
        return "Dateityp: " + record.typeText + "\r\n" + record.datesText + "\r\nErblasser: " + record.person;
    default:
        return {};
    }
}

std::string CommonExtension::indentLines(const std::string& text, int width)
{
    // A negative width counts as 0; cast directly to size_t it would become a huge length.
    const std::string blanks(static_cast<size_t>(std::max(width, 0)), ' ');
    std::string indented;
    indented.reserve(text.size() + blanks.size() * 4);
    bool lineStart = true;
    // Blanks go in before the first character of a line, not after a break, so empty lines stay
    // empty. With width 4, "a\r\n\r\nb" becomes "    a\r\n\r\n    b".
    for (const char character : text) {
        if (character == '\r' || character == '\n') {
            lineStart = true;
        } else if (lineStart) {
            indented += blanks;
            lineStart = false;
        }
        indented += character;
    }
    return indented;
}

bool CommonExtension::readSummary(const std::string& path, DataFileSummary& record)
{
    // An exception while reading becomes false, so an unreadable file costs the user the details
    // but not the dialog.
    try {
        return m_scanFileThread->readNow(path.c_str(), record);
    } catch (...) {
        return false;
    }
}

bool CommonExtension::confirmOverwrite(const std::string& fullPath, const QString& caption, QWidget* owner)
{
    std::string text = fullPath + " besteht bereits.\n";
    // The wait cursor covers the reading only and is taken back before the question appears. As
    // readSummary does not throw, a failed read gets there as well.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    DataFileSummary record;
    record.mode = DataFileSummary::OverwritePrompt;
    const bool summarised = readSummary(fullPath, record) && record.status == DataFileSummary::ReadByDataManager;
    if (summarised)
        text += FolioText::encodeUtf8("\r\nDiese Datei enthält:\r\n") + buildSummaryText(record) + "\r\n\r\n";
    text += FolioText::encodeUtf8("Möchten Sie die bestehende Datei löschen und durch diese ersetzen?\r\n");
    if (summarised)
        text += FolioText::encodeUtf8("Dies ist nur in seltenen Fällen sinnvoll.");
    QGuiApplication::restoreOverrideCursor();

    // Yes is the default button, so Enter confirms the overwrite. Closing the box without choosing
    // Yes returns false.
    const QMessageBox::StandardButton answer = QMessageBox::warning(
        owner, caption, FolioText::forDisplay(text), QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    return answer == QMessageBox::Yes;
}

void CommonExtension::showFileDetails(const std::string& path, const QString& caption, QWidget* owner)
{
    DataFileSummary record;
    record.mode = DataFileSummary::DetailsBox;
    if (readSummary(path, record)) {
        const std::string text = "Detailinformationen:\r\n" + buildSummaryText(record);
        QMessageBox box(QMessageBox::NoIcon, caption, FolioText::forDisplay(text), QMessageBox::Ok, owner);
        box.exec();
        return;
    }
    QMessageBox::information(
        owner, caption, QStringLiteral("Es stehen leider keine\nweiteren Informationen zur Verfügung"));
}
