#pragma once

#include <QList>
#include <QObject>
#include <QUuid>

class DcDocument;

// The registry of all documents of one receipt database.
//
// So far it holds the list of registered documents and answers lookups by uuid; the factories,
// table models, storage and previews join it later. Documents are not owned by this list.
class DcDocManager : public QObject
{
    Q_OBJECT

public:
    DcDocManager();
    ~DcDocManager() override;

    // The first registered document with that uuid, documents marked deleted included; null when
    // none.
    DcDocument* documentByUuid(const QUuid& uuid) const;
    QList<DcDocument*>& documents() { return m_documents; }

private:
    QList<DcDocument*> m_documents;
};
