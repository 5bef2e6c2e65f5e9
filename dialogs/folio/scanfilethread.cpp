/*
 * Hands one path at a time from the dialog's thread to a worker, which reads the file's summary
 * and posts it back as an event. requestScan fills a single slot and wakes threadMain, which
 * copies the slot, releases the mutex and goes through processRequest to readFileSummary; readNow
 * takes the same route on the caller's thread. m_requestMutex guards the slot, the stop flag and
 * the notify window, while m_readLock keeps two reads from overlapping. Requests are served only
 * after start, and stop has to return before the data manager's object goes away.
 */
#include "scanfilethread.h"

#include "fileinfoevent.h"
#include "foliotext.h"
#include "iyrndatafileinfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QThread>

#include <array>

namespace {

// The tests store their values under these spellings, "Standart" included, so a key changed here
// must change there too.
const char* const keyFileType = "FileType";
const char* const keyYear = "VJahr";
const char* const keyComment = "Kommentar";
const char* const keyPerson = "Person";
const char* const keyLastTransfer = "LetzteUebernahme";
const char* const keyElsterCount = "AnzahlMitElsterVersendet";
const char* const keyElsterText = "MitElsterVersendetText";
const char* const keyNoticeCount = "AnzahlBescheideAbgeholt";
const char* const keyVersion = "NK_Version";
const char* const keyObjectList = "NK_ObjectList";
const char* const keyObjectCount = "NK_ObjectCount";
const char* const keyPeriodStart = "NK_ZeitraumAnfang";
const char* const keyPeriodEnd = "NK_ZeitraumEndeStandart";
const char* const keyStatementPeriod = "NK_Abrechnungszeitraum";

// Only whether one of them matches counts, so order and overlaps ("Feststellung" and
// "Feststellungserklärung") do not matter. Keep the array size equal to the number of entries: a
// leftover null entry would act as an empty prefix and match every text.
const std::array<const char*, 15>& taxFormPrefixes()
{
    static const std::array<const char*, 15> prefixes = { "Steuererklärung", "Steuerprognose", "Lohnsteuer-Ermäßigung",
        "Gewinnermittlung", "Antrag auf Eigenheimzulage", "Gewinn-Erfassung", "Feststellungserklärung",
        "NV-Bescheinigung", "Konsolidierte", "Verlustfeststellung", "PhotoVoltaik", "Lohnsteuer-Freibetrag",
        "Feststellung", "Steuerfall", "Eigenheimzulage" };
    return prefixes;
}

bool startsWithPrefix(const QString& text, const QString& prefix)
{
    if (text.size() < prefix.size())
        return false;
    return QStringView(text).left(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

} // namespace

ScanFileThread::ScanFileThread(IYRNDataFileInfo* dataFileInfo, QObject* notifyWindow)
    : m_dataFileInfo(dataFileInfo)
    , m_notifyWindow(notifyWindow)
{ }

// The worker runs on this object's members, so the destructor has to wait for it, also beyond the
// 50 ms.
ScanFileThread::~ScanFileThread()
{
    stop(50);
}

bool ScanFileThread::start()
{
    if (m_thread)
        return false;
    {
        // Clears the flag of an earlier stop, else the new worker would end at once. A request
        // already in the slot stays there and is the first one served.
        QMutexLocker locker(&m_requestMutex);
        m_stopRequested = false;
    }
    m_thread.reset(QThread::create([this] { threadMain(); }));
    if (!m_thread)
        return false;
    m_thread->setObjectName(QStringLiteral("ScanFileThread"));
    m_thread->start(QThread::LowPriority);
    return true;
}

bool ScanFileThread::stop(int timeoutMs)
{
    if (!m_thread)
        return true;
    {
        // Setting the flag under the mutex keeps the wake-up from falling between the worker's
        // check of the flags and its wait, where it would be lost.
        QMutexLocker locker(&m_requestMutex);
        m_stopRequested = true;
        m_requestCondition.wakeAll();
    }
    if (!m_thread->wait(QDeadlineTimer(std::max(timeoutMs, 0)))) {
        qWarning("ScanFileThread: waiting for the summary read in progress to end");
        m_thread->wait();
    }
    // Only after the wait: Qt aborts the program when a running QThread is destroyed.
    m_thread.reset();
    return true;
}

// Also false after an error has ended the worker. The thread object still exists then, so start
// refuses until stop has removed it.
bool ScanFileThread::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

void ScanFileThread::requestScan(const char* path, int tag)
{
    // There is one slot, not a queue: if A is being read while B and C are requested, B is
    // overwritten and only C follows. A null path becomes an empty one, for which no answer is
    // posted.
    QMutexLocker locker(&m_requestMutex);
    m_requestPath = path ? path : "";
    m_requestTag = tag;
    m_requestPending = true;
    m_requestCondition.wakeAll();
}

void ScanFileThread::setNotifyWindow(QObject* window)
{
    QMutexLocker locker(&m_requestMutex);
    m_notifyWindow = window;
}

void ScanFileThread::threadMain()
{
    m_started = true;
    QMutexLocker locker(&m_requestMutex);
    for (;;) {
        // Both flags are checked again after each wake-up, because a condition variable may also
        // wake without a reason.
        while (!m_requestPending && !m_stopRequested)
            m_requestCondition.wait(&m_requestMutex);
        // A request waiting beside the stop is served first.
        if (!m_requestPending)
            return;
        // Cleared before the window check; otherwise a request without a window would stay pending
        // and the loop would spin.
        m_requestPending = false;
        if (!m_notifyWindow)
            continue;
        // Copied while the mutex is held, since requestScan may overwrite the slot during the
        // read. The read itself runs unlocked, so the dialog can place its next request without
        // waiting.
        const std::string path = m_requestPath;
        const int tag = m_requestTag;
        locker.unlock();
        try {
            processRequest(path, tag);
        } catch (...) {
            // An error of the data manager ends the worker; later requests get no answer.
            return;
        }
        locker.relock();
    }
}

void ScanFileThread::processRequest(const std::string& path, int tag)
{
    // The record moves into the event when it is posted. If the read fails or the window has been
    // reset meanwhile, it is freed here.
    auto record = std::make_unique<DataFileSummary>();
    record->mode = DataFileSummary::Preview;
    if (!readFileSummary(path, *record))
        return;
    QMutexLocker locker(&m_requestMutex);
    // Posting under the mutex: a window reset through setNotifyWindow receives nothing afterwards.
    if (m_notifyWindow)
        QCoreApplication::postEvent(m_notifyWindow, new FileInfoEvent(tag, std::move(record)));
}

// The caller sets record.mode beforehand. The call blocks while the worker is inside a read.
bool ScanFileThread::readNow(const char* path, DataFileSummary& record)
{
    return readFileSummary(path ? path : "", record);
}

bool ScanFileThread::readFileSummary(const std::string& path, DataFileSummary& record)
{
    // Held for the whole read: readFile and the value queries after it use the same object, and
    // another read in between would mix two files.
    QMutexLocker readLocker(&m_readLock);

    // The mode is the only input taken from the record. All else is reset, so a reused record
    // keeps nothing of the previous file.
    const int mode = record.mode;
    record = DataFileSummary();
    record.mode = mode;
    record.path = path;

    const QFileInfo fileInfo(FolioText::decode(path));
    if (path.empty() || !fileInfo.exists())
        return false;

    const QDateTime modified = fileInfo.lastModified().toLocalTime();
    const std::string timeText
        = modified.isValid() ? FolioText::encode(modified.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))) : "";

    // Only plain files go to the data manager: a pipe or a device would keep the read waiting.
    bool read = fileInfo.isFile() && m_dataFileInfo && m_dataFileInfo->readFile(path.c_str());
    // A file that was read but holds no values is treated like one that is not a data file.
    if (read && m_dataFileInfo->getValueCount() == 0)
        read = false;
    // The file exists, so this still counts as success. The caller sees from the status that only
    // type and date are known, and kind stays DataFileUnclassified.
    if (!read) {
        const QMimeDatabase mimeDatabase;
        record.typeText = FolioText::encode(mimeDatabase.mimeTypeForFile(fileInfo).comment());
        record.modifiedText = timeText;
        record.datesText = FolioText::encodeUtf8("Geändert am: ") + timeText;
        record.status = DataFileSummary::ShellInformationOnly;
        return true;
    }

    // Lists the raw values, one "key:value" line each, such as "VJahr:2024". It bypasses
    // getString, so a value "INVALID" appears as it is.
    if (mode == DataFileSummary::AllValues) {
        const unsigned short count = m_dataFileInfo->getValueCount();
        for (unsigned short index = 0; index < count; ++index) {
            const std::string key = m_dataFileInfo->getKeyAt(index);
            record.allValues += key + ":" + m_dataFileInfo->getStringValue(key) + "\r\n";
        }
    } else if (mode >= DataFileSummary::Preview && mode <= DataFileSummary::DetailsBox) {
        const std::string fileType = getString(keyFileType);
        record.kind = classifyFileType(fileType);
        record.year = getString(keyYear);
        record.typeText = fileType;
        // "Steuerfall" with year 2024 becomes "Steuerfall für das Jahr 2024"; without a year the
        // text ends in a blank.
        if (record.kind == DataFileTaxCase)
            record.typeText += FolioText::encodeUtf8(" für das Jahr ") + record.year;
        else if (record.kind == DataFileUtilityCostStatement)
            record.typeText += " ";
        if (mode != DataFileSummary::Preview) {
            const std::string transfer = getString(keyLastTransfer);
            if (!transfer.empty())
                record.datesText = FolioText::encodeUtf8("Datenübernahme am:\t") + transfer;
        }
        // Appended to the transfer line if there is one; otherwise the text begins with the line
        // break.
        record.datesText += FolioText::encodeUtf8("\r\nGeändert am:\t") + timeText;
        record.modifiedText = timeText;
        record.comment = getString(keyComment);
        std::string person = getString(keyPerson);
        // The preview shows the first line only: "Max Muster\r\nErika Muster" is cut to "Max
        // Muster". The other modes keep all lines.
        if (mode == DataFileSummary::Preview && person.size() >= 2) {
            const size_t lineEnd = person.find("\r\n");
            if (lineEnd != std::string::npos)
                person.erase(lineEnd);
        }
        record.person = person;
        record.filePath += path;
        if (record.kind == DataFileTaxCase) {
            record.elsterCount = getInt(keyElsterCount);
            record.elsterText = getString(keyElsterText);
            record.noticeCount = getInt(keyNoticeCount);
        } else if (record.kind == DataFileUtilityCostStatement) {
            record.version = getString(keyVersion);
            record.objectList = getString(keyObjectList);
            record.periodStart = getString(keyPeriodStart);
            record.periodEnd = getString(keyPeriodEnd);
            record.statementPeriod = getString(keyStatementPeriod);
            record.objectCount = getInt(keyObjectCount);
        }
    }
    record.status = DataFileSummary::ReadByDataManager;
    return true;
}

// A text without a known prefix, including an empty one, counts as a tax case. The result is also
// kept for fileKind.
int ScanFileThread::classifyFileType(const std::string& fileType)
{
    const QString text = FolioText::decode(fileType);
    int kind = DataFileTaxCase;
    bool matched = false;
    for (const char* prefix : taxFormPrefixes()) {
        if (startsWithPrefix(text, QString::fromUtf8(prefix))) {
            matched = true;
            break;
        }
    }
    if (!matched && startsWithPrefix(text, QStringLiteral("Nebenkostenabrechnung")))
        kind = DataFileUtilityCostStatement;
    else if (!matched && startsWithPrefix(text, QStringLiteral("Erbschaftsplan")))
        kind = DataFileEstatePlan;
    m_fileKind = kind;
    return kind;
}

std::string ScanFileThread::getString(const std::string& key)
{
    if (key.empty())
        return {};
    std::string value = m_dataFileInfo->getStringValue(key);
    // The data manager's word for a missing value becomes an empty text, so callers need to test
    // for emptiness only.
    if (value == "INVALID")
        return {};
    return value;
}

int ScanFileThread::getInt(const std::string& key)
{
    if (key.empty())
        return -1;
    // Unlike an error while reading a text, one for a number does not propagate: the count becomes
    // -1 and the rest of the summary is still read.
    try {
        return m_dataFileInfo->getIntValue(key);
    } catch (...) {
        return -1;
    }
}
