/*
 * Runs a synchronisation as a chain of asynchronous steps. startSync() checks the account and
 * requests the server's changes, the reply is imported and committed, the locally changed
 * documents are posted, and finally the transfer queue moves the files. The steps share m_state:
 * the two reply handlers of the chain go on only while it still holds the value their request set,
 * so a failure or cancellation in between ends the run. configure() has to come before
 * startSync(). The zip download runs beside this chain on the same network manager and reports its
 * result in the same state.
 */
#include "dcsync.h"

#include "credentials.h"
#include "dcdocasset.h"
#include "dcdocconverterjson.h"
#include "dcdocmanager.h"
#include "dcdocument.h"
#include "filefunctions.h"
#include "filepathparts.h"
#include "filetransfermanager.h"
#include "jsonwebtoken.h"
#include "networkerrortext.h"
#include "replycompleteness.h"
#include "webaddress.h"

#include <QAuthenticator>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>

#include <utility>

namespace {

// Key of the dynamic property that carries the target path on the zip reply, so
// zipDownloadFinished() announces the path that belongs to that very reply.
const char* const zipPathProperty = "DcSync::localDownloadPathZip";

// Used both as the Accept header of the request for changes and as the content type of the
// documents sent, so a change here affects both directions.
QByteArray jsonVersionOne()
{
    return QByteArrayLiteral("application/json; version=1.0");
}

} // namespace

// The transfer queue is built on m_network, which relies on m_network being declared before
// m_transfers in the class. Both limits start at one transfer at a time and hold until configure()
// sets others.
DcSync::DcSync(DcDocManager* manager, DcSyncCredentialsProvider* credentialsProvider, QObject* parent)
    : QObject(parent)
    , m_manager(manager)
    , m_network(new QNetworkAccessManager(this))
    , m_transfers(std::make_unique<FileTransferManager>(m_network, this))
    , m_credentialsProvider(credentialsProvider)
{
    m_transfers->setMaxParallelDownloads(1);
    m_transfers->setMaxParallelUploads(1);
    connect(m_network, &QNetworkAccessManager::sslErrors, this, &DcSync::slot_sslErrors);
    connect(m_transfers.get(), &FileTransferManager::finished, this, &DcSync::allArtifactsTransferred);
    connect(m_transfers.get(), &FileTransferManager::transferItemFinished, this, &DcSync::artifactTransferFinished);
    connect(m_transfers.get(), &FileTransferManager::transferItemError, this, &DcSync::artifactTransferError);
    connect(m_transfers.get(), &FileTransferManager::progressCount, this, &DcSync::artifactTransferProgress);
}

// The order matters: the queue works on m_network and so has to go first. The zip reply is
// disconnected before abort(), because abort() emits finished() at once and would otherwise run
// zipDownloadFinished() on a half-destroyed object.
DcSync::~DcSync()
{
    m_transfers->resetRunning();
    m_transfers->abortAll();
    if (m_zipReply) {
        m_zipReply->disconnect(this);
        m_zipReply->abort();
    }
    m_transfers.reset();
    delete m_network;
}

QString DcSync::stateText() const
{
    switch (m_state) {
    case NotInitialised:
        return QStringLiteral("Die Synchronisationsschnittstelle ist noch nicht initialisiert");
    case Configuring:
        return QStringLiteral("Konfiguration der Synchronisationsschnittstelle");
    case Unavailable:
        return m_unavailableText.isEmpty() ? QStringLiteral("Die Synchronisation ist zur Zeit nicht verfügbar")
                                           : m_unavailableText;
    case Ready:
        return QStringLiteral("Bereit");
    case CancelledByUser:
        return QStringLiteral("Abbruch durch Benutzer");
    case Failed:
        return QStringLiteral("Fehler bei der Synchronisierung");
    case OtherAccount:
        return QStringLiteral("Die Daten wurden schon mit einem anderen Finora Konto synchronisiert.<br>Bitte "
                              "hinterlegen Sie die Zugangsdaten des anderen Finora Kontos.");
    case Completed:
        return QStringLiteral("Synchronisierung abgeschlossen");
    case RequestingChanges:
        return QStringLiteral("Änderungen vom Server anfragen");
    case Reconciling:
        return QStringLiteral("Synchronisierung der Änderungen");
    case Importing:
        return QStringLiteral("Änderungen werden übernommen");
    case Sending:
        return QStringLiteral("Änderungen werden zum Server übertragen");
    case PreparingFiles:
        return QStringLiteral("Vorbereitung des Dateietransfers");
    case TransferringFiles:
        return QStringLiteral("Dateien werden hoch-/runtergeladen");
    // The unused numbers 8 and 13 end up here; setState() then shows the extra text alone, without
    // a leading line break.
    default:
        return QString();
    }
}

// Signals are ordered so that a listener can wrap the work in a transaction: begin comes before
// the first busy state is announced, end after the first state outside the busy range. Going from
// 3 to 9 emits begin, then stateChanged; going from 12 to 14 emits stateChanged, then end.
void DcSync::setState(int state, const QString& extra)
{
    // Repeating the current state emits nothing, so the text reported with the first change to it
    // stands.
    if (state == m_state)
        return;
    const bool wasBusy = isBusy();
    m_state = state;
    QString text = stateText();
    if (!extra.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral("<br>");
        text += extra;
    }
    if (isBusy() && !wasBusy)
        Q_EMIT beginSyncTransaction();
    Q_EMIT stateChanged(State(state), text);
    if (!isBusy() && wasBusy)
        Q_EMIT endSyncTransaction();
}

void DcSync::configure(const QString& baseUrl, const QString& unavailableText, int maxParallelTransfers, bool available)
{
    m_baseUrl = QUrl(baseUrl);
    m_unavailableText = unavailableText;
    m_transfers->setMaxParallelDownloads(maxParallelTransfers);
    m_transfers->setMaxParallelUploads(maxParallelTransfers);
    m_available = available;
    if (available) {
        if (m_state == Ready)
            return;
        // configure() may be called repeatedly; without the unique connection each call would add
        // another one, and a single login request would ask the user several times.
        connect(m_network, &QNetworkAccessManager::authenticationRequired, this, &DcSync::slot_authenticationRequired,
            Qt::UniqueConnection);
        setState(Ready);
        return;
    }
    setState(baseUrl.isEmpty() ? Unavailable : Ready);
}

void DcSync::setProxy(const QNetworkProxy& proxy)
{
    m_network->setProxy(proxy);
}

void DcSync::setProxy(const QString& host, int port, const QString& user, const QString& password)
{
    if (host.isEmpty()) {
        // A default-constructed proxy means the application-wide proxy setting, not a direct
        // connection.
        m_network->setProxy(QNetworkProxy());
        return;
    }
    // The port has to lie between 0 and 65535, as the cast keeps only the low 16 bits.
    m_network->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, host, quint16(port), user, password));
}

// A token with the subject "42" and the user name "anna" gives "42"; without a readable token, or
// with one that has no subject, the result is "anna".
QString DcSync::accountIdOf(const Credentials& credentials)
{
    const JsonWebToken token(credentials.accessToken());
    const QString subject = token.isValid() ? token.claim(QStringLiteral("sub")).toString() : QString();
    return subject.isEmpty() ? credentials.userName() : subject;
}

// A registry that is already bound accepts only the exact same id. An unbound one accepts any
// account, but the id is merely noted here; importServerChanges() stores it once the server has
// answered, so a failed first request binds nothing.
bool DcSync::checkAccount(const QString& accountId, const QString& accountHint)
{
    const QString stored = m_manager->property(QStringLiteral("accountID"), QVariant()).toString();
    if (!stored.isEmpty()) {
        // Clears what an earlier, failed run may have left, so that the next import cannot
        // overwrite the stored binding.
        m_pendingAccountId.clear();
        m_pendingAccountHint.clear();
        return stored == accountId;
    }
    m_pendingAccountId = accountId;
    m_pendingAccountHint = accountHint;
    return true;
}

bool DcSync::startSync(const Credentials& credentials, bool withFiles)
{
    if (m_state < Ready || isBusy())
        return false;
    // Leaves the end state of the previous run. Otherwise a second refusal in a row would go from
    // OtherAccount to OtherAccount, which setState() does not announce.
    setState(Ready);
    // The user name only: the hint is stored in the database and must not carry a token.
    if (!checkAccount(accountIdOf(credentials), credentials.userName())) {
        setState(OtherAccount);
        return false;
    }
    m_withFiles = withFiles;
    if (!credentials.accessToken().isEmpty())
        m_accessToken = credentials.accessToken();
    prepare();
    requestChangedDocumentsFromServer();
    return true;
}

// Resets what belongs to a single run and reads the last time stamp from the registry again, so a
// stamp that an aborted run held only in m_lastSync is forgotten.
void DcSync::prepare()
{
    m_received = QJsonObject();
    m_transferNotCommitted = false;
    m_lastSync = m_manager->property(QStringLiteral("lastSyncTimestamp"), QVariant()).toDateTime();
    // A registry that was never synchronised has no stamp; the early start date makes the first
    // request cover everything changed since then.
    if (!m_lastSync.isValid())
        m_lastSync = QDateTime::fromString(QStringLiteral("2000-01-01T12:00:00"), Qt::ISODate);
    // A stamp without a zone is read as local time although it means UTC. It is therefore
    // relabelled, not converted: 12:00 stays 12:00 UTC even on a machine one hour ahead, where a
    // conversion would give 11:00.
    m_lastSync = m_lastSync.timeSpec() == Qt::LocalTime ? QDateTime(m_lastSync.date(), m_lastSync.time(), Qt::UTC)
                                                        : m_lastSync.toUTC();
}

// Joins the texts instead of resolving a relative address, so a path in the base address survives:
// /api and /Sync give /api/Sync, while resolving would drop /api. The base address should
// therefore not end with a slash.
QUrl DcSync::serviceUrl(const QString& pathAndQuery) const
{
    return QUrl(m_baseUrl.toString() + pathAndQuery);
}

QNetworkRequest DcSync::serviceRequest(const QString& pathAndQuery)
{
    QNetworkRequest request(serviceUrl(pathAndQuery));
    authorize(request);
    return request;
}

// A request that may not carry the token is left as it is and still goes out, without the header;
// no error is raised here.
void DcSync::authorize(QNetworkRequest& request)
{
    // The token goes over https (or to this machine) only, and an empty one is no authorisation.
    if (m_accessToken.isEmpty() || !WebAddress::isSecureEndpoint(request.url()))
        return;
    request.setRawHeader("Authorization", "Bearer " + m_accessToken.toUtf8());
}

void DcSync::requestChangedDocumentsFromServer()
{
    // The state is set before the request because changedDocumentsReceived() accepts a reply in
    // this state only.
    setState(RequestingChanges);
    QStringList items;
    for (int docType : { 3, 4, 1, 2 })
        items.append(QStringLiteral("doctype=%1").arg(docType));
    // On a first run the query reads
    // doctype=3&doctype=4&doctype=1&doctype=2&timestampsync=2000-01-01T12:00:00Z; the Z comes from
    // m_lastSync being in UTC.
    const QString query
        = items.join(QLatin1Char('&')) + QStringLiteral("&timestampsync=") + m_lastSync.toString(Qt::ISODate);
    QNetworkRequest request = serviceRequest(QStringLiteral("/Sync?") + query);
    request.setRawHeader("Accept", jsonVersionOne());
    QNetworkReply* reply = m_network->get(request);
    // On a network error errorOccurred() comes before finished(), so the failure and its text are
    // already set when changedDocumentsReceived() runs and finds nothing left to do but clean up.
    connect(reply, &QNetworkReply::errorOccurred, this, &DcSync::errorRequestChangedDocuments);
    connect(reply, &QNetworkReply::finished, this, &DcSync::changedDocumentsReceived);
}

// The numbers are values of QNetworkReply::NetworkError, not HTTP status codes: 401 is an internal
// server error here, while a missing login arrives as 204. The cases replace the general text, and
// the number is appended in any case, as in "Anmeldung am Server erforderlich (204)".
QString DcSync::networkErrorText(int error)
{
    QString text = NetworkErrorText::connectionErrorText(error);
    switch (error) {
    case 201:
        text = QStringLiteral("Verbindung zum Server wurde abgelehnt");
        break;
    case 204:
        text = QStringLiteral("Anmeldung am Server erforderlich");
        break;
    case 301:
        text = QStringLiteral("Server Anfrage Fehlerhaft - 301 ");
        break;
    case 302:
        text = QStringLiteral("Server Anfrage Fehlerhaft - 302 ");
        break;
    case 401:
        text = QStringLiteral("Interner Server Fehler");
        break;
    default:
        break;
    }
    return text + QStringLiteral(" (%1)").arg(error);
}

void DcSync::errorRequestChangedDocuments(QNetworkReply::NetworkError error)
{
    setState(Failed, QStringLiteral("Fehler beim Laden der Änderungen vom Server.<br><br>") + networkErrorText(error));
}

void DcSync::errorSendingChangedDocuments(QNetworkReply::NetworkError error)
{
    setState(
        Failed, QStringLiteral("Fehler beim Senden der Änderungen an den Server.<br><br>") + networkErrorText(error));
}

// With anySuccess the whole range 200 to 299 passes, otherwise 200 alone: a 204 is fine for sent
// documents but not for requested changes. A reply without a status counts as 0 and fails. On
// false the state is already Failed, so callers just return.
bool DcSync::checkHttpStatus(QNetworkReply* reply, bool anySuccess)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 200 || (anySuccess && status >= 200 && status < 300))
        return true;
    switch (status) {
    case 400:
        setState(Failed, QStringLiteral("Die übermitteltend Daten konnten nicht verarbeitet werden.<br><br>"));
        break;
    case 401:
        setState(Failed, QStringLiteral("Der Benutzer hat nicht die benötigten Rechte.<br><br>"));
        break;
    case 500:
        setState(Failed, QStringLiteral("Interner Serverfehler.<br><br>"));
        break;
    default:
        setState(Failed, QStringLiteral("Unbekannter Serverfehler.<br><br>"));
        break;
    }
    return false;
}

void DcSync::reportErrorBody(const QJsonObject& body)
{
    const QString message = body.value(QStringLiteral("message")).toString();
    if (!message.isEmpty())
        setState(Failed, QStringLiteral("Serverfehler:<br><br>") + message);
}

// A stamp of 10:00:00 without a zone becomes 10:00 UTC whatever the local zone, while
// 10:00:00+02:00 is converted to 08:00 UTC.
QDateTime DcSync::syncTimeStamp(QNetworkReply* reply)
{
    const QDateTime time = QDateTime::fromString(QString::fromUtf8(reply->rawHeader("timestampsync")), Qt::ISODate);
    if (!time.isValid())
        return QDateTime::currentDateTimeUtc();
    return time.timeSpec() == Qt::LocalTime ? QDateTime(time.date(), time.time(), Qt::UTC) : time.toUTC();
}

void DcSync::setSyncTimeStamp(QNetworkReply* reply)
{
    m_lastSync = syncTimeStamp(reply);
    m_manager->setProperty(QStringLiteral("lastSyncTimestamp"), m_lastSync);
}

// On false the state is already Failed; the caller must return at once, since a further step would
// replace that state.
bool DcSync::commitChanges()
{
    if (m_manager->storage())
        return true;
    setState(Failed,
        m_manager->commitErrorText()
            + QStringLiteral("<br><br>Die Synchronisierung wurde abgebrochen; starten Sie sie später erneut."));
    return false;
}

void DcSync::changedDocumentsReceived()
{
    // sender() is set only while a signal is being delivered, so a direct call of this slot does
    // nothing.
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return;
    // The reply is still emitting its signal here, so it may only be deleted later, from the event
    // loop.
    reply->deleteLater();
    // A network error has been reported already; the synchronisation stops here.
    if (reply->error() != QNetworkReply::NoError || m_state != RequestingChanges) {
        if (m_state != Failed && m_state != CancelledByUser)
            errorRequestChangedDocuments(reply->error());
        return;
    }
    const QByteArray body = reply->readAll();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (!checkHttpStatus(reply, false)) {
        reportErrorBody(document.object());
        return;
    }
    // An empty answer carries no changes; anything else must be a document set.
    if (!body.trimmed().isEmpty() && !document.isObject()) {
        setState(Failed, QStringLiteral("Die Antwort des Servers konnte nicht gelesen werden.<br><br>"));
        return;
    }
    // An empty body leaves an empty object; the import still runs then, and with it the account
    // binding and the new time stamp.
    m_received = document.object();
    // Stored only once the changes it stands for are in the database: until then the next
    // synchronisation asks for them again.
    m_lastSync = syncTimeStamp(reply);
    // The zero-delay timer lets this reply's signal finish before the import starts.
    QTimer::singleShot(0, this, &DcSync::synchronizeDocumentLists);
}

// The list of documents to send is gathered after the import, so it reflects the registry with the
// server's changes in it. m_changed keeps plain pointers until the server has answered, so these
// documents must not be deleted in the meantime.
void DcSync::synchronizeDocumentLists()
{
    setState(Reconciling);
    if (!importServerChanges())
        return;
    m_changed.clear();
    for (DcDocument* document : m_manager->documents()) {
        if (document->needUpSync())
            m_changed.append(document);
    }
    QTimer::singleShot(0, this, &DcSync::sendChangedDocumentsToServer);
}

// The imported documents and, on a first run, the account binding are set before the commit and so
// go into it together.
bool DcSync::importServerChanges()
{
    setState(Importing);
    DcDocConverterJson converter(m_manager, 0, 0);
    converter.readRoot(m_received);
    for (DcDocument* document : converter.documents())
        document->markSynced(m_lastSync);
    if (!m_pendingAccountId.isEmpty()) {
        m_manager->setProperty(QStringLiteral("accountID"), m_pendingAccountId);
        m_manager->setProperty(QStringLiteral("accountHint"), m_pendingAccountHint);
        m_pendingAccountId.clear();
        m_pendingAccountHint.clear();
    }
    if (!commitChanges())
        return false;
    // Set only after a successful commit. If the commit fails, the registry keeps the old stamp,
    // prepare() reads that one next time, and the same changes are requested again.
    m_manager->setProperty(QStringLiteral("lastSyncTimestamp"), m_lastSync);
    return true;
}

void DcSync::sendChangedDocumentsToServer()
{
    // With nothing to send there is no request whose reply could continue the chain, so the file
    // step is started directly.
    if (m_changed.isEmpty()) {
        startFileTransfer();
        return;
    }
    setState(Sending);
    DcDocConverterJson converter(m_manager, 0, 0);
    converter.addDocuments(m_changed);
    converter.setLinkedDocTypes({ 1, 2, 4 });
    const QByteArray body = converter.toJsonBytes(1);
    QNetworkRequest request = serviceRequest(QStringLiteral("/Sync"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, jsonVersionOne());
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    QNetworkReply* reply = m_network->post(request, body);
    connect(reply, &QNetworkReply::errorOccurred, this, &DcSync::errorSendingChangedDocuments);
    connect(reply, &QNetworkReply::finished, this, &DcSync::changedDocumentsSent);
}

// The answer lists results for single documents, and a document that is not listed counts as
// accepted. With A, B and C sent and an answer of code 500 for A and 404 for B, A stays pending
// while B and C are marked as synchronised. An empty body confirms all of them.
void DcSync::changedDocumentsSent()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError || m_state != Sending) {
        if (m_state != Failed && m_state != CancelledByUser)
            errorSendingChangedDocuments(reply->error());
        return;
    }
    const QByteArray body = reply->readAll();
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // Only an accepted request confirms the documents; their changes are sent again otherwise.
    if (!checkHttpStatus(reply, true)) {
        reportErrorBody(document.object());
        return;
    }
    if (!body.trimmed().isEmpty() && !document.isArray()) {
        setState(Failed, QStringLiteral("Die Antwort des Servers konnte nicht gelesen werden.<br><br>"));
        return;
    }
    // Has to come before the loop below, which marks the documents with the new m_lastSync.
    setSyncTimeStamp(reply);
    QStringList failedIds;
    const QJsonArray results = document.array();
    for (const QJsonValue& value : results) {
        const QJsonObject result = value.toObject();
        // errorCode takes precedence over statusCode. An entry with neither, or with a code that
        // is not a number, reads as 0 and so counts as failed.
        const QJsonValue code = result.contains(QStringLiteral("errorCode"))
            ? result.value(QStringLiteral("errorCode"))
            : result.value(QStringLiteral("statusCode"));
        if (code.toInt() != 404)
            failedIds.append(result.value(QStringLiteral("errorDocumentId")).toString());
    }
    for (DcDocument* document : std::as_const(m_changed)) {
        // The ids are compared as text, so the server has to return them as QUuid writes them:
        // lower-case hex digits in braces.
        if (!failedIds.contains(document->uuid().toString(QUuid::WithBraces)))
            document->markSynced(m_lastSync);
    }
    if (!commitChanges())
        return;
    startFileTransfer();
}

// Both ways out lead beyond the busy range 8 to 13, so endSyncTransaction() is emitted before the
// first file moves; finished files are committed one by one.
void DcSync::startFileTransfer()
{
    if (!m_withFiles) {
        setState(Completed);
        return;
    }
    setState(PreparingFiles);
    collectArtifacts();
    // When the queue reports that nothing was started, the run is complete at once.
    setState(m_transfers->startTransfers() ? TransferringFiles : Completed);
}

// Answers an empty path when no folder can be made or the name would leave it; collectArtifacts()
// then skips the document. The folder is created at the first download, reused by later runs, and
// removed with its contents when this object goes.
QString DcSync::downloadPath(const QString& documentName)
{
    if (!m_downloadDirectory) {
        m_downloadDirectory = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/FinoraSync-XXXXXX"));
        if (!m_downloadDirectory->isValid()) {
            m_downloadDirectory.reset();
            return QString();
        }
    }
    QString name = FileFunctions::sanitizeFileName(documentName).trimmed();
    // An empty name becomes "Dokument" and ".pdf" becomes "Dokument.pdf", so no hidden file and no
    // bare dot name results.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("Dokument"));
    // The canonical form has no links or dot parts, which makes the plain text comparison of the
    // two folders below valid.
    const QString directory = QDir(m_downloadDirectory->path()).canonicalPath();
    const QString path = FilePathParts(directory + QLatin1Char('/') + name).uniqueVariant(false).fullPath();
    // The server names the file: it must stay in the download folder.
    if (QFileInfo(path).absolutePath() != directory)
        return QString();
    return path;
}

// Queues only file documents (type 4) that are not deleted: those waiting for upload and those
// without a local file. The document id travels with the transfer and is how
// artifactTransferFinished() finds the document again.
void DcSync::collectArtifacts()
{
    for (DcDocument* document : m_manager->documents()) {
        if (document->deleteState() != 0 || document->docType() != 4)
            continue;
        auto* asset = qobject_cast<DcDocAsset*>(document);
        if (!asset)
            continue;
        const QString id = asset->uuid().toString(QUuid::WithBraces);
        if (asset->fileSyncState() == DcAssetProxy::WaitsForUpload) {
            m_transfers->addTransfer(serviceUrl(QStringLiteral("/Sync/upload?artifactId=%1").arg(id)),
                asset->filePath(), FileTransferItem::Upload, id, false);
        } else if (asset->fileSyncState() == DcAssetProxy::NotLocal) {
            const QString path = downloadPath(asset->name());
            // The document stays NotLocal and is considered again in the next synchronisation.
            if (path.isEmpty())
                continue;
            m_transfers->addTransfer(
                serviceUrl(QStringLiteral("/documents/artifacts/%1?contentType=application/pdf").arg(id)), path,
                FileTransferItem::Download, id, false);
        }
    }
}

// The document is looked up by id and not kept as a pointer, so one that left the registry during
// the transfer is simply passed over.
void DcSync::artifactTransferFinished(FileTransferItem* fileTransferItem)
{
    auto* asset = qobject_cast<DcDocAsset*>(m_manager->documentByUuid(QUuid(fileTransferItem->id())));
    if (!asset)
        return;
    if (fileTransferItem->direction() != FileTransferItem::Download)
        asset->setFileSyncState(DcAssetProxy::InPlace);
    else
        asset->setSourceFile(fileTransferItem->localPath(), true);
    // A failed commit does not stop the remaining transfers; it is noted and
    // allArtifactsTransferred() tries once more.
    if (!m_manager->storage())
        m_transferNotCommitted = true;
}

void DcSync::artifactTransferError(FileTransferItem* fileTransferItem, FileTransferItem::ErrorState state)
{
    // The file document keeps its transfer state and is tried again next time.
    Q_UNUSED(fileTransferItem)
    Q_UNUSED(state)
}

void DcSync::allArtifactsTransferred(bool errors)
{
    // The exchange clears the flag whatever the outcome, and the second commit runs only if the
    // flag was set. When it fails, commitChanges() has set the state, and the transfer is reported
    // as faulty even if every file arrived.
    if (std::exchange(m_transferNotCommitted, false) && !commitChanges()) {
        Q_EMIT endArtifactTransfer(true);
        return;
    }
    setState(errors ? Failed : Completed);
    Q_EMIT endArtifactTransfer(errors);
}

void DcSync::slot_sslErrors(QNetworkReply* reply, const QList<QSslError>& errors)
{
    // Certificate errors are never ignored: the request fails with them.
    Q_UNUSED(reply)
    Q_UNUSED(errors)
}

// Qt continues the request with whatever the authenticator holds when this slot returns, so the
// provider has to answer before returning, for instance from a modal dialogue. It is shown the
// user and password the authenticator already has. Without a provider the login counts as
// cancelled.
void DcSync::slot_authenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator)
{
    Q_UNUSED(reply)
    Credentials credentials(QString(), 0);
    credentials.setUserAndPassword(authenticator->user(), authenticator->password());
    if (!m_credentialsProvider || !m_credentialsProvider->provideCredentials(credentials)) {
        setState(CancelledByUser);
        return;
    }
    authenticator->setUser(credentials.user());
    authenticator->setPassword(credentials.password());
    setState(RequestingChanges);
}

int DcSync::remainingDownloads() const
{
    return m_transfers->statistics().downloads;
}

int DcSync::remainingUploads() const
{
    return m_transfers->statistics().uploads;
}

bool DcSync::isTransferring() const
{
    return m_transfers->isBusy();
}

// Sets no state itself; that happens in allArtifactsTransferred() when the queue reports its end.
void DcSync::cancelFileTransfers()
{
    m_transfers->abortAll();
}

// deadline is a span in milliseconds, and 0 returns without waiting. The condition is checked
// about every 100 ms, so the wait can overrun by that much. The nested loop delivers all events,
// so other slots run meanwhile, and this object must not be deleted during the wait.
void DcSync::waitWhile(const std::function<bool()>& condition, qint64 deadline)
{
    QDeadlineTimer timer(deadline);
    while (condition() && !timer.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

bool DcSync::waitForEnd()
{
    // One deadline covers both waits: if the first takes 7 seconds, 3 remain for the aborted
    // transfers.
    const QDeadlineTimer deadline(10000);
    waitWhile([this] { return isBusy(); }, deadline.remainingTime());
    // isBusy() does not include file transfers, so a run that reached them during the first wait
    // needs this second step.
    if (m_state == TransferringFiles) {
        m_transfers->abortAll();
        waitWhile([this] { return m_transfers->isBusy(); }, deadline.remainingTime());
    }
    return isIdle();
}

void DcSync::startZipDownload(const QString& url, const QString& localPath)
{
    // The zip file may come from another host: it gets no token and does not replace the service.
    m_zipUrl = QUrl(url);
    if (m_zipReply) {
        // Disconnected before abort(), whose immediate finished() would otherwise report the
        // replaced download as failed.
        m_zipReply->disconnect(this);
        m_zipReply->abort();
        m_zipReply->deleteLater();
    }
    // QSaveFile writes to a temporary file, so an existing file at localPath stays until the
    // commit. Replacing the object also discards the partial file of an earlier download.
    m_zipFile = std::make_unique<QSaveFile>(localPath);
    if (!m_zipFile->open(QIODevice::WriteOnly))
        m_zipFile.reset();
    QNetworkReply* reply = m_network->get(QNetworkRequest(m_zipUrl));
    reply->setProperty(zipPathProperty, localPath);
    m_zipReply = reply;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (!m_zipFile || reply != m_zipReply)
            return;
        const QByteArray piece = reply->readAll();
        // A piece the file did not take whole ends the download as failed; the earlier file stays.
        if (m_zipFile->write(piece) != piece.size()) {
            // The file is dropped before abort(), because abort() runs zipDownloadFinished()
            // immediately and that has to find no file to commit.
            m_zipFile.reset();
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { zipDownloadFinished(reply); });
}

void DcSync::zipDownloadFinished(QNetworkReply* reply)
{
    if (reply != m_zipReply)
        return;
    bool written = false;
    if (reply->error() == QNetworkReply::NoError) {
        const QString localPath = reply->property(zipPathProperty).toString();
        if (m_zipFile) {
            // Bytes that arrived after the last readyRead() are still in the reply and belong to
            // the file. Afterwards pos() is the total written: pieces of 4096 and 904 bytes give
            // 5000.
            const QByteArray rest = reply->readAll();
            const bool whole = m_zipFile->write(rest) == rest.size();
            // Only a complete answer replaces the file, and only when every byte of it was written.
            if (whole && ReplyCompleteness::receivedWhole(reply, m_zipFile->pos()))
                written = FileFunctions::commitSaveFile(*m_zipFile, {});
            else
                m_zipFile->cancelWriting();
        }
        if (written) {
            setState(Completed);
            Q_EMIT zipDownloadCompleted(localPath);
        } else {
            setState(Failed);
        }
    }
    // Discards the temporary file if it was not committed; after a commit there is nothing left to
    // discard.
    m_zipFile.reset();
    if (!written && m_state != CancelledByUser) {
        setState(Failed);
        Q_EMIT zipDownloadError();
    }
    reply->deleteLater();
    m_zipReply = nullptr;
}

// Writes m_state directly, so no stateChanged() is emitted; the caller knows of the cancellation
// anyway.
void DcSync::cancelZipDownload()
{
    m_state = CancelledByUser;
    if (m_zipReply) {
        QNetworkReply* reply = m_zipReply;
        // Cleared before abort(), so that a late call for this reply no longer matches the current
        // download.
        m_zipReply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    // Without a commit the partial data is thrown away and an earlier file at the target path
    // remains.
    m_zipFile.reset();
}
