/*
 * Turns documents and their links into a JSON envelope and merges such an envelope back into the
 * registry. Reading goes from readRoot through readDocumentManager to readDocument, which looks
 * the uuid up and then updates the known document or creates a new one. Links the text lacks are
 * removed at once, while links it adds are queued in the link helper and made after the last
 * document has been read, because a partner may stand further down in the text. A document that
 * fails is counted in m_errorCount and does not stop the others.
 */
#include "dcdocconverterjson.h"

#include "dcdocasset.h"
#include "dcdocmanager.h"
#include "dcdocument.h"

#include <QJsonArray>
#include <QJsonDocument>

DcDocConverterJson::DcDocConverterJson(DcDocManager* manager, int silent, int lookupOnly)
    : m_manager(manager)
    , m_linkHelper(std::make_unique<DcDocLinkHelper>(manager))
    , m_silent(silent)
    , m_lookupOnly(lookupOnly)
{ }

DcDocConverterJson::~DcDocConverterJson() = default;

void DcDocConverterJson::addDocument(DcDocument* document)
{
    m_documents.append(document);
}

void DcDocConverterJson::addDocuments(const QList<DcDocument*>& documents)
{
    m_documents.append(documents);
}

QJsonObject DcDocConverterJson::toJsonObject(int version)
{
    QJsonObject root;
    if (!m_referenceTarget.isNull())
        root.insert(QLatin1String("referencetarget"), m_referenceTarget.toJson());
    // Without documents the key "docmanager" is left out altogether, so a text may carry a
    // reference target alone.
    if (m_documents.isEmpty())
        return root;
    QJsonArray linkedDocTypes;
    for (int docType : std::as_const(m_linkedDocTypes))
        linkedDocTypes.append(docType);
    QJsonArray documents;
    for (DcDocument* document : std::as_const(m_documents)) {
        if (!document)
            continue;
        QJsonObject object = document->toJsonObject(version);
        // The links must go in before the append, since the array takes a copy of the object.
        document->linksToJson(object, m_linkedDocTypes);
        documents.append(object);
    }
    QJsonObject manager;
    manager.insert(QLatin1String("linkeddoctypes"), linkedDocTypes);
    manager.insert(QLatin1String("version"), version);
    manager.insert(QLatin1String("documents"), documents);
    root.insert(QLatin1String("docmanager"), manager);
    return root;
}

QByteArray DcDocConverterJson::toJsonBytes(int version)
{
    return QJsonDocument(toJsonObject(version)).toJson(m_compact ? QJsonDocument::Compact : QJsonDocument::Indented);
}

QString DcDocConverterJson::toJson(int version)
{
    return QString::fromUtf8(toJsonBytes(version));
}

// After a syntax error readRoot is not reached, so documents() and errorCount() still answer for
// the read before. A text whose top level is an array gives an empty object and reads as no
// documents without an error.
QJsonParseError DcDocConverterJson::fromJson(const QString& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &m_parseError);
    if (m_parseError.error != QJsonParseError::NoError)
        return m_parseError;
    readRoot(document.object());
    if (m_errorCount != 0)
        m_parseError.error = QJsonParseError::IllegalValue;
    return m_parseError;
}

void DcDocConverterJson::readRoot(const QJsonObject& root)
{
    m_documents.clear();
    m_referenceTarget = DcLinkTargetUuid();
    m_errorCount = 0;
    // Links collected by an earlier read are not made again by this one.
    m_linkHelper = std::make_unique<DcDocLinkHelper>(m_manager);
    const QJsonObject reference = root.value(QLatin1String("referencetarget")).toObject();
    if (!reference.isEmpty())
        m_referenceTarget = DcLinkTargetUuid(reference);
    const QJsonObject manager = root.value(QLatin1String("docmanager")).toObject();
    if (!manager.isEmpty())
        m_documents = readDocumentManager(manager);
}

// Looks the document up at the time of the call, so the answer follows the registry and not the
// state during the read.
DcLinkTarget DcDocConverterJson::referenceTarget() const
{
    if (m_referenceTarget.isNull() || !m_manager)
        return {};
    DcDocument* document = m_manager->documentByUuid(m_referenceTarget.uuid());
    if (!document)
        return {};
    return DcLinkTarget(m_referenceTarget, document);
}

QList<DcDocument*> DcDocConverterJson::readDocumentManager(const QJsonObject& object)
{
    // The types must be known before the first document is read, because both reconcile steps
    // filter by them. They are added to those already set through setLinkedDocTypes.
    const QJsonArray linkedDocTypes = object.value(QLatin1String("linkeddoctypes")).toArray();
    for (const QJsonValue& docType : linkedDocTypes)
        m_linkedDocTypes.append(docType.toInt());
    QList<DcDocument*> result;
    const QJsonArray documents = object.value(QLatin1String("documents")).toArray();
    if (documents.isEmpty())
        return result;
    for (const QJsonValue& value : documents) {
        DcDocument* document = readDocument(value.toObject());
        if (document)
            result.append(document);
        else
            ++m_errorCount;
    }
    // Runs after the loop, when the new documents are registered: the helper caches a failed
    // lookup too, so resolving earlier would miss partners that come later.
    if (!m_lookupOnly)
        m_linkHelper->resolve(m_silent != 0);
    return result;
}

// In lookup-only mode nothing is created, updated or linked; a uuid the registry does not know
// gives null, which the caller counts as an error.
DcDocument* DcDocConverterJson::readDocument(const QJsonObject& object)
{
    if (!m_manager)
        return nullptr;
    const QUuid uuid = DcDocument::uuidFromJson(object);
    // Without an identity the object cannot name a document.
    if (uuid.isNull())
        return nullptr;
    DcDocument* document = m_manager->documentByUuid(uuid);
    if (m_lookupOnly)
        return document;
    if (!document) {
        document = createDocument(object);
        if (!document)
            return nullptr;
    } else if (!document->fromJson(object)) {
        return nullptr;
    }
    reconcilePlainLinks(document, object);
    reconcileLinkTargets(document, object);
    return document;
}

// Until addDocument the new document belongs to this method, which is why a failed read deletes it
// here. Registering it makes it visible to documentByUuid, and through that to the link helper.
DcDocument* DcDocConverterJson::createDocument(const QJsonObject& object)
{
    const int docType = DcDocument::docTypeFromJson(object);
    DcDocument* document = nullptr;
    if (docType == DcDocument::DocTypeAsset) {
        const int targetDocType = DcDocAsset::targetDocTypeFromJson(object);
        if (targetDocType == 0)
            return nullptr;
        document = m_manager->createAsset(targetDocType, true);
    } else {
        document = m_manager->createDocument(docType);
    }
    if (!document)
        return nullptr;
    // A document that cannot be read is never registered, so no half-read record reaches the storage.
    if (!document->fromJson(object)) {
        delete document;
        return nullptr;
    }
    m_manager->addDocument(document);
    return document;
}

// Compares uuids of the linked docTypes only, so links to other types stay untouched. With A and B
// in the text and B and C on the document, A is queued, C is unlinked at once and B is left alone.
void DcDocConverterJson::reconcilePlainLinks(DcDocument* document, const QJsonObject& object)
{
    DocUuidList fromText;
    const QJsonArray links = object.value(QLatin1String("links")).toArray();
    for (const QJsonValue& link : links) {
        const DcLinkTargetUuid target(link.toObject());
        if (m_linkedDocTypes.contains(target.docType()))
            fromText.append(target.uuid());
    }
    QList<DcDocument*> linkedOfTypes;
    for (DcDocument* partner : document->linkedDocs()) {
        if (m_linkedDocTypes.contains(partner->docType()))
            linkedOfTypes.append(partner);
    }
    const DocUuidList local(linkedOfTypes);
    m_linkHelper->addPlainLinks(document->uuid(), fromText.without(local));
    // Walks a separate uuid list, so unlink may change the document's own links meanwhile.
    for (const QUuid& uuid : local.without(fromText)) {
        if (DcDocument* partner = m_manager->documentByUuid(uuid))
            document->unlink(partner, true, m_silent != 0);
    }
}

// Works like reconcilePlainLinks, but on whole link targets instead of bare uuids. A target to be
// removed whose document is not registered is passed over.
void DcDocConverterJson::reconcileLinkTargets(DcDocument* document, const QJsonObject& object)
{
    DcLinkTargetUuidList fromText;
    for (const DcLinkTargetUuid& target : DcDocument::linkTargetsFromJson(object)) {
        if (m_linkedDocTypes.contains(target.docType()))
            fromText.append(target);
    }
    const DcLinkTargetList local = document->linkTargetsOfTypes(m_linkedDocTypes);
    const DcLinkTargetUuidList toRemove = local.without(fromText);
    const DcLinkTargetUuidList toAdd = fromText.without(local);
    m_linkHelper->addLinkTargets(document->uuid(), toAdd);
    for (const DcLinkTargetUuid& target : toRemove) {
        if (DcDocument* partner = m_manager->documentByUuid(target.uuid()))
            document->removeLinkTarget(DcLinkTarget(target, partner), m_silent != 0);
    }
}
