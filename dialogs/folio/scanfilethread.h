#pragma once

#include "datafilesummary.h"

#include <QMutex>
#include <QWaitCondition>

#include <atomic>
#include <memory>
#include <string>

class IYRNDataFileInfo;
class QObject;
class QThread;

// Reads the summary of a data file through the data manager's file-information object, either at once
// on the caller's thread (readNow) or on a worker thread of its own (requestScan), which posts each
// finished record as a FileInfoEvent to the notify window. All reads are serialised, so the
// file-information object is used by one thread at a time.
class ScanFileThread
{
public:
    // dataFileInfo stays the caller's and must outlive the worker; null reads no data file.
    ScanFileThread(IYRNDataFileInfo* dataFileInfo, QObject* notifyWindow);
    virtual ~ScanFileThread();
    ScanFileThread(const ScanFileThread&) = delete;
    ScanFileThread& operator=(const ScanFileThread&) = delete;

    // Starts the worker below normal priority; false when one exists already.
    bool start();
    // Asks the worker to end and waits for it. After timeoutMs a worker still reading is waited for
    // until its read ends: it is never cut off, since it uses the caller's object. Always true.
    bool stop(int timeoutMs);
    bool isRunning() const;

    // Puts the path into the mailbox, replacing a request not yet taken, and wakes the worker.
    void requestScan(const char* path, int tag);
    // Without a notify window the worker drops its requests. The window must be reset (or the worker
    // stopped) before it is destroyed.
    void setNotifyWindow(QObject* window);

    bool readNow(const char* path, DataFileSummary& record);
    // Fills the record according to its mode; false when the file's status cannot be read. Errors of
    // the data manager propagate.
    bool readFileSummary(const std::string& path, DataFileSummary& record);

    // Tax case 0, utility-cost statement 1, estate plan 2, by the prefix of the "FileType" value.
    int classifyFileType(const std::string& fileType);
    int fileKind() const { return m_fileKind; }

private:
    void threadMain();
    void processRequest(const std::string& path, int tag);
    std::string getString(const std::string& key);
    int getInt(const std::string& key);

    IYRNDataFileInfo* m_dataFileInfo;
    std::unique_ptr<QThread> m_thread;

    QMutex m_requestMutex;
    QWaitCondition m_requestCondition;
    bool m_requestPending = false;
    bool m_stopRequested = false;
    std::string m_requestPath;
    int m_requestTag = 0;
    QObject* m_notifyWindow;

    QMutex m_readLock;
    int m_fileKind = DataFileUnclassified;
    std::atomic_bool m_started { false };
};
