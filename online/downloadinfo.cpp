/*
 * Carries one download from its address to the target file: openFile() starts a pending file,
 * appendData() adds pieces and counts their bytes, and finish() commits or drops the result.
 * Appending and committing need an open file and return false without one. What finish() does
 * depends on m_state, so HeadRunning or GetRunning must be set before it is called.
 */
#include "downloadinfo.h"

#include "filefunctions.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QSaveFile>

DownloadInfo::DownloadInfo(const QUrl& url, const QString& targetFile)
    : m_url(url)
    , m_targetFile(targetFile)
{ }

DownloadInfo::~DownloadInfo()
{
    discardFile();
}

void DownloadInfo::reset()
{
    m_contentLength = 0;
    m_bytesRead = 0;
    m_state = New;
    m_reply = nullptr;
    m_errorText.clear();
    m_errorCode = 0;
    discardFile();
}

QSaveFile* DownloadInfo::file()
{
    return m_file.get();
}

bool DownloadInfo::openFile()
{
    discardFile();
    m_bytesRead = 0;
    if (m_targetFile.isEmpty() || QFileInfo(m_targetFile).isDir())
        return false;
    auto file = std::make_unique<QSaveFile>(m_targetFile);
    if (!file->open(QIODevice::WriteOnly))
        return false;
    m_file = std::move(file);
    return true;
}

bool DownloadInfo::appendData(const QByteArray& data)
{
    if (!m_file)
        return false;
    if (m_file->write(data) != data.size())
        return false;
    m_bytesRead += data.size();
    return true;
}

bool DownloadInfo::commitFile()
{
    if (!m_file)
        return false;
    // Every piece was written when it came; what the file still buffers is checked here.
    const bool committed = FileFunctions::commitSaveFile(*m_file, {});
    m_file.reset();
    return committed;
}

void DownloadInfo::discardFile()
{
    if (!m_file)
        return;
    // After cancelWriting() the commit() cannot succeed: it removes the temporary file, and an
    // existing target stays as it was.
    m_file->cancelWriting();
    m_file->commit();
    m_file.reset();
}

void DownloadInfo::finish(QNetworkReply* reply, bool error)
{
    if (m_state == HeadRunning) {
        if (reply && reply->hasRawHeader("Content-Length"))
            m_contentLength = reply->rawHeader("Content-Length").trimmed().toLongLong();
        return;
    }
    if (m_state != GetRunning)
        return;
    // An error skips the commit altogether. A failed commit has already released the file, so
    // discardFile() then does nothing.
    if (error || !commitFile()) {
        discardFile();
        m_state = Failed;
        return;
    }
    m_state = Done;
}
