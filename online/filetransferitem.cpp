/*
 * Moves one file between a URL and the local disk as a small state machine. prepare() opens or
 * measures the file, optionally asks for the size by HEAD, and ends in Ready; a further start()
 * then sends the GET, POST or PUT. Downloads collect in a partial file that replaces the target
 * only after the whole body has arrived. The reply's signals drive the rest: notifyError() and
 * notifyDone() both look at the state to decide whether an outcome has already been reported, so
 * the state is set before a signal goes out.
 */
#include "filetransferitem.h"

#include "filetransferauthinterface.h"
#include "replycompleteness.h"

#include <QFileInfo>
#include <QHttpMultiPart>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <cstdio>

namespace {

QString mimeTypeName(const QString& path)
{
    return QMimeDatabase().mimeTypeForFile(path).name();
}

} // namespace

FileTransferItem::FileTransferItem(const QUrl& url, const QString& localPath, int direction, const QString& id,
    FileTransferAuthInterface* auth, bool startWhenReady)
    : m_auth(auth)
    , m_id(id)
    , m_url(url)
    , m_localPath(localPath)
    , m_direction(direction)
    , m_startWhenReady(startWhenReady)
{ }

FileTransferItem::~FileTransferItem()
{
    // Disconnected first, because abort() emits its signals at once and would call slots of an
    // object already being destroyed.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    if (m_file.isOpen())
        m_file.close();
    // An unfinished download leaves nothing behind.
    if (m_partialCreated && m_state != Done)
        QFile::remove(partialPath());
    if (m_removeFileOnDestroy)
        QFile::remove(m_localPath);
}

// Quotes a value for a Content-Disposition header. A raw quote would end the value early and a
// line break would end the header, so a"b.txt is sent as "a%22b.txt".
QByteArray FileTransferItem::quotedParameter(const QString& value)
{
    QByteArray bytes = value.toUtf8();
    bytes.replace('"', "%22");
    bytes.replace('\r', "%0D");
    bytes.replace('\n', "%0A");
    return '"' + bytes + '"';
}

// A looser match than operator==: equal non-empty ids suffice, otherwise uploads compare the local
// file and downloads the address. Two downloads of one address into different folders match here
// but are not equal.
bool FileTransferItem::isSameTransfer(const FileTransferItem& other) const
{
    if (!m_id.isEmpty() && m_id == other.m_id)
        return true;
    if (m_direction == Upload)
        return m_localPath == other.m_localPath;
    return m_url == other.m_url;
}

bool FileTransferItem::operator==(const FileTransferItem& other) const
{
    return m_url == other.m_url && m_localPath == other.m_localPath && m_direction == other.m_direction;
}

bool FileTransferItem::prepare(QNetworkAccessManager* manager)
{
    if (m_state == Preparing)
        return true;
    m_state = Preparing;
    if (m_direction == Upload) {
        // Opened just to prove that it can be read and to learn its size; the sending methods open
        // their own handle later.
        QFile file(m_localPath);
        if (!file.open(QIODevice::ReadOnly)) {
            Q_EMIT transferError(LocalFileError);
            return false;
        }
        m_bytesTotal = file.size();
        setReady();
        return true;
    }
    // Truncating discards what an earlier attempt left in the partial file.
    m_file.setFileName(partialPath());
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        Q_EMIT transferError(LocalFileError);
        return false;
    }
    m_partialCreated = true;
    if (m_auth && m_auth->probeDownloadSize()) {
        QNetworkRequest request(m_url);
        m_auth->authorize(request);
        m_reply = manager->head(request);
        connect(m_reply, &QNetworkReply::finished, this, &FileTransferItem::notifyDone);
        connect(m_reply, &QNetworkReply::errorOccurred, this, &FileTransferItem::notifyError);
        return true;
    }
    // Without a probe the total is a fixed number, not a measured size, and the download does not
    // correct it later.
    m_bytesTotal = 99999;
    setReady();
    return true;
}

// Does not start the transfer itself. The state is Ready before the signal, so a receiver may call
// start() directly from its handler, even while prepare() is still on the stack.
void FileTransferItem::setReady()
{
    m_state = Ready;
    Q_EMIT readyForTransfer();
}

// From Idle this only prepares; the transfer needs another call once the item is Ready. True also
// means that preparation or transfer is already under way; a finished, failed or aborting item
// gives false.
bool FileTransferItem::start(QNetworkAccessManager* manager)
{
    m_startWhenReady = true;
    switch (m_state) {
    case Idle:
        return prepare(manager);
    case Preparing:
    case Transferring:
        return true;
    case Ready:
        return beginTransfer(manager);
    default:
        return false;
    }
}

bool FileTransferItem::beginTransfer(QNetworkAccessManager* manager)
{
    // Relies on the order of the state values: those above Ready count as already begun.
    if (m_state > Ready)
        return true;
    m_state = Transferring;
    if (m_direction == Download) {
        QNetworkRequest request(m_url);
        if (m_auth)
            m_auth->authorize(request);
        m_reply = manager->get(request);
        // The network layer holds at most this much until the file has taken it.
        m_reply->setReadBufferSize(1024 * 1024);
        connect(m_reply, &QNetworkReply::finished, this, &FileTransferItem::notifyDone);
        connect(m_reply, &QNetworkReply::errorOccurred, this, &FileTransferItem::notifyError);
        connect(m_reply, &QNetworkReply::readyRead, this, &FileTransferItem::notifyDataReadProgress);
        Q_EMIT transferStarted();
        return true;
    }
    m_reply = (m_auth && m_auth->uploadAsForm()) ? sendForm(manager) : sendPut(manager);
    if (!m_reply) {
        m_state = Failed;
        Q_EMIT transferError(LocalFileError);
        return false;
    }
    connect(m_reply, &QNetworkReply::finished, this, &FileTransferItem::notifyDone);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &FileTransferItem::notifyError);
    connect(m_reply, &QNetworkReply::uploadProgress, this, &FileTransferItem::notifyUploadProgress);
    Q_EMIT transferStarted();
    return true;
}

// Sends the file as a multipart form, with the parameters of the address's query moved into form
// fields. Returns null when the file cannot be opened.
QNetworkReply* FileTransferItem::sendForm(QNetworkAccessManager* manager)
{
    auto* file = new QFile(m_localPath);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        return nullptr;
    }
    auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // The parts are read while the upload runs, so the file must outlive this method. It belongs
    // to the multipart and that to the reply below, so deleting the reply frees all three.
    file->setParent(multiPart);
    QUrl target = m_url;
    target.setQuery(QString());
    QNetworkRequest request(target);
    if (m_auth)
        m_auth->authorize(request);

    const QStringList pieces = m_url.query().split(QLatin1Char('&'), Qt::KeepEmptyParts);
    for (const QString& piece : pieces) {
        // "a=1&b=2" gives two fields; a piece without exactly one equals sign, such as "a" or
        // "a=b=c", is left out.
        const QStringList parts = piece.split(QLatin1Char('='));
        if (parts.size() != 2)
            continue;
        QHttpPart field;
        field.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=" + quotedParameter(parts[0]));
        field.setBody(parts[1].toLatin1());
        multiPart->append(field);
    }
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, mimeTypeName(m_localPath));
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
        "form-data; name=\"file\"; filename=" + quotedParameter(QFileInfo(m_localPath).fileName()));
    filePart.setBodyDevice(file);
    multiPart->append(filePart);

    QNetworkReply* reply = manager->post(request, multiPart);
    if (!reply) {
        delete multiPart;
        return nullptr;
    }
    multiPart->setParent(reply);
    return reply;
}

// Sends the bare file as the request body and keeps the query in the address. The open file is
// handed to the reply, which reads from it until the upload ends and deletes it with itself.
QNetworkReply* FileTransferItem::sendPut(QNetworkAccessManager* manager)
{
    auto* file = new QFile(m_localPath);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        return nullptr;
    }
    QNetworkRequest request(m_url);
    if (m_auth)
        m_auth->authorize(request);
    request.setHeader(
        QNetworkRequest::ContentTypeHeader, QStringLiteral("%1; version=1.0").arg(mimeTypeName(m_localPath)));
    request.setHeader(QNetworkRequest::ContentLengthHeader, file->size());
    QNetworkReply* reply = manager->put(request, file);
    if (!reply) {
        delete file;
        return nullptr;
    }
    file->setParent(reply);
    return reply;
}

// Must empty the reply on each call, since its read buffer is limited and a full one holds up the
// download. Also called by finishDownload() for the last bytes.
void FileTransferItem::notifyDataReadProgress()
{
    if (!m_reply || !m_file.isOpen())
        return;
    // Piece by piece through one buffer: memory stays the same however large the file is.
    if (m_buffer.empty())
        m_buffer.resize(256 * 1024);
    bool written = true;
    qint64 length = 0;
    // Ends when nothing is left to read or a write falls short; only pieces written in full are
    // counted.
    while (written && (length = m_reply->read(m_buffer.data(), qint64(m_buffer.size()))) > 0) {
        written = m_file.write(m_buffer.data(), length) == length;
        if (written)
            m_bytesDone += length;
    }
    if (!written) {
        // A full disk or a lost file: the download cannot be completed.
        m_networkError = 0;
        m_file.close();
        // The member is emptied before the abort, so callers further up the stack find no reply
        // and a Failed state, and do not report a second error.
        QNetworkReply* reply = std::exchange(m_reply, nullptr);
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        fail(LocalFileError);
        return;
    }
    Q_EMIT transferProgress();
}

void FileTransferItem::notifyUploadProgress(qlonglong bytesSent, qlonglong bytesTotal)
{
    // A zero total would overwrite the size already known. Other totals replace the file size from
    // prepare(), since a form body is larger than its file.
    if (bytesTotal == 0)
        return;
    m_bytesDone = bytesSent;
    m_bytesTotal = bytesTotal;
    Q_EMIT transferProgress();
}

// Handles failures of the HEAD request as well as of the transfer. The reply still emits finished
// afterwards; notifyDone() then finds Failed and just releases it.
void FileTransferItem::notifyError(QNetworkReply::NetworkError code)
{
    // The error an abort produces is reported as the abort when the reply finishes.
    if (m_state == Aborting && code == QNetworkReply::OperationCanceledError)
        return;
    if (m_state == Failed || m_state == Done)
        return;
    m_file.close();
    if (m_direction == Download)
        QFile::remove(partialPath());
    // Stored before fail(), so that a receiver of transferError can already read the code.
    m_networkError = int(code);
    fail(NetworkFailure);
}

void FileTransferItem::fail(ErrorState state)
{
    m_state = Failed;
    Q_EMIT transferError(state);
}

void FileTransferItem::releaseReply()
{
    if (!m_reply)
        return;
    // Runs inside the reply's own signals, where deleting it directly would pull it away from
    // under its caller; hence deleteLater().
    m_reply->disconnect(this);
    m_reply->deleteLater();
    m_reply = nullptr;
}

// Completes the partial file and moves it to its target. False has two meanings, told apart by the
// state: Failed means the error was already reported, while Transferring means that flushing or
// renaming failed and the caller has to report it.
bool FileTransferItem::finishDownload()
{
    // What is still buffered belongs to the file as well.
    if (m_reply && m_reply->bytesAvailable() > 0)
        notifyDataReadProgress();
    if (m_state != Transferring)
        return false;
    if (m_reply && !ReplyCompleteness::receivedWhole(m_reply, m_bytesDone)) {
        // The network layer may end a reply whose connection broke off mid-body without an error:
        // the existing file stays as it was.
        m_file.close();
        QFile::remove(partialPath());
        // A broken connection without an error gets RemoteHostClosedError, so a network failure
        // never carries the code for no error.
        m_networkError
            = int(m_reply->error() != QNetworkReply::NoError ? m_reply->error() : QNetworkReply::RemoteHostClosedError);
        fail(NetworkFailure);
        return false;
    }
    // Buffered bytes may meet a full disk only here, so the result is checked before the target is
    // replaced.
    const bool flushed = m_file.flush();
    m_file.close();
    if (!flushed) {
        QFile::remove(partialPath());
        return false;
    }
    // One rename over the target: when it fails, the earlier file is still there.
    if (std::rename(QFile::encodeName(partialPath()).constData(), QFile::encodeName(m_localPath).constData()) != 0) {
        QFile::remove(partialPath());
        return false;
    }
    return true;
}

// The end of any reply, read according to the state: the size probe, the transfer, an abort, or a
// failure already reported.
void FileTransferItem::notifyDone()
{
    switch (m_state) {
    case Preparing: {
        const QVariant length = m_reply ? m_reply->header(QNetworkRequest::ContentLengthHeader) : QVariant();
        if (length.isValid())
            m_bytesTotal = length.toLongLong();
        // Released before setReady(), because a receiver may start the transfer at once and its
        // new reply would otherwise be the one released.
        releaseReply();
        setReady();
        return;
    }
    case Transferring:
        if (m_direction == Download) {
            // Must come before the release, as it still reads buffered bytes and checks the reply.
            const bool complete = finishDownload();
            releaseReply();
            if (m_state != Transferring)
                return;
            if (!complete) {
                fail(LocalFileError);
                return;
            }
        } else {
            m_file.close();
            releaseReply();
        }
        m_state = Done;
        Q_EMIT transferFinished();
        return;
    case Aborting:
        m_file.close();
        if (m_direction == Download)
            QFile::remove(partialPath());
        releaseReply();
        fail(Aborted);
        return;
    default:
        releaseReply();
        return;
    }
}

void FileTransferItem::abort()
{
    if (m_state == Done || m_state == Failed)
        return;
    // Set before the reply is aborted: its signals arrive during that call, and notifyError() and
    // notifyDone() recognise the abort by this state. The cleanup and the Aborted report then
    // happen in notifyDone(), which is why the branch below returns at once.
    m_state = Aborting;
    if (m_reply) {
        m_reply->abort();
        return;
    }
    // Nothing on the wire: the abort is complete at once.
    m_file.close();
    if (m_direction == Download)
        QFile::remove(partialPath());
    fail(Aborted);
}
