#pragma once

#include "dcdoclinkhelper.h"
#include "dclinktarget.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonParseError>
#include <QList>
#include <QString>

#include <memory>

class DcDocManager;
class DcDocument;

// Writes a set of documents with their links, and an optional reference target, as one JSON text,
// and reads such a text back into the registry: unknown documents are created and registered, known
// ones updated, and their links to documents of the linked docTypes brought into line with the text.
// A short-lived local object on the GUI thread; the documents belong to the registry.
class DcDocConverterJson
{
public:
    DcDocConverterJson(DcDocManager* manager, int silent, int lookupOnly);
    DcDocConverterJson(const DcDocConverterJson&) = delete;
    DcDocConverterJson& operator=(const DcDocConverterJson&) = delete;
    virtual ~DcDocConverterJson();

    void addDocument(DcDocument* document);
    void addDocuments(const QList<DcDocument*>& documents);
    void setLinkedDocTypes(const QList<int>& docTypes) { m_linkedDocTypes = docTypes; }
    QList<int> linkedDocTypes() const { return m_linkedDocTypes; }
    void setReferenceTarget(const DcLinkTargetUuid& target) { m_referenceTarget = target; }
    DcLinkTargetUuid referenceTargetUuid() const { return m_referenceTarget; }
    void setIndented() { m_compact = false; }

    // version is the flags value each document is written with.
    QJsonObject toJsonObject(int version);
    QByteArray toJsonBytes(int version);
    QString toJson(int version);

    // Reads a text. The parse result, or IllegalValue when document objects failed to read.
    QJsonParseError fromJson(const QString& text);
    // Reads an already parsed envelope.
    void readRoot(const QJsonObject& root);
    // After a read: the documents read (created or found), in text order.
    QList<DcDocument*> documents() const { return m_documents; }
    // After a read: the reference target with its document, or the empty target when the registry
    // does not know it.
    DcLinkTarget referenceTarget() const;
    int errorCount() const { return m_errorCount; }
    // After a read: the uuids of link partners that neither the registry nor the text held.
    QList<QUuid> unresolvedUuids() const { return m_linkHelper->unresolvedUuids(); }

private:
    QList<DcDocument*> readDocumentManager(const QJsonObject& object);
    DcDocument* readDocument(const QJsonObject& object);
    DcDocument* createDocument(const QJsonObject& object);
    void reconcilePlainLinks(DcDocument* document, const QJsonObject& object);
    void reconcileLinkTargets(DcDocument* document, const QJsonObject& object);

    DcDocManager* m_manager = nullptr;
    QList<int> m_linkedDocTypes;
    std::unique_ptr<DcDocLinkHelper> m_linkHelper;
    int m_silent = 0;
    int m_lookupOnly = 0;
    bool m_compact = true;
    QJsonParseError m_parseError {};
    int m_errorCount = 0;
    QList<DcDocument*> m_documents;
    DcLinkTargetUuid m_referenceTarget;
};
