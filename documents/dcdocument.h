#pragma once

#include "dclinktargetlist.h"
#include "docuuidlist.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

// One record of the receipt manager: a category, person, receipt, file, tax case or label. A
// document has a uuid, a name, a docType, a delete state, three UTC timestamps and a sync flag, and
// two kinds of links to other documents that live on both partners: plain links and link targets
// (links with an info text).
//
// Every setter compares first and does nothing on an equal value; a change marks the document
// modified (needUpSync, modification time) and emits notifyModified. The raw setters (uuid,
// timestamps, needUpSync) serve whoever builds a document from stored data and never mark it.
// Documents live on the GUI thread; they are not copied and have no QObject parent.
class DcDocument : public QObject
{
    Q_OBJECT

public:
    enum DocType
    {
        DocTypeKategorie = 1,
        DocTypePerson = 2,
        DocTypeBeleg = 3,
        DocTypeAsset = 4,
        DocTypeInstitution = 5,
        DocTypeProperty = 6,
        DocTypeSteuerfall = 7,
        DocTypeStandardKategorie = 8,
    };

    // deleteState values.
    enum DeleteState
    {
        Live = 0,
        Deleted = 1,
        Erase = 2,
    };

    // Link states answered by the link queries.
    enum LinkState
    {
        NotLinked = 0,
        PlainlyLinked = 1,
        LinkTargetDocument = 2,
        EqualLinkTarget = 3,
        AllLinked = 4,
    };

    explicit DcDocument(int docType);
    ~DcDocument() override;

    virtual bool isLabelDocument() const;
    // The text the receipt manager's search matches: the name, "|", the names of all linked
    // documents except file documents joined by ", ", then "||".
    virtual QString searchText() const;
    virtual bool isUntouchedNew() const;
    virtual QDate documentDate() const;
    // A fresh identity: a new uuid, creation and modification time now (UTC). No signal.
    virtual void initNew();
    // Not silent: sets needUpSync and stamps the modification time. Always emits notifyModified, except
    // while stored values are read.
    virtual void setModified(bool silent);
    // While the stored values of a new document that nobody watches yet are read, its setters only set
    // fields: setModified changes nothing and emits nothing. The reader sets the stored modification
    // time and needUpSync itself.
    void setReadingStoredValues(bool reading) { m_readingStoredValues = reading; }
    // Reads the object "doc". False, and the document unchanged, when it is missing, lacks one of
    // "uuid", "name", "doctype", "deletestate", or names this document's uuid with another docType.
    virtual bool fromJson(const QJsonObject& json);
    // Writes the object "doc" into json; flags above 1000 add the sync fields. Always true.
    virtual bool toJson(QJsonObject& json, int flags);

    QUuid uuid() const { return m_uuid; }
    void setUuid(const QUuid& uuid);
    QString name() const { return m_name; }
    void setName(const QString& name);
    int docType() const { return m_docType; }
    int deleteState() const { return m_deleteState; }
    void setDeleteState(int deleteState);
    QDateTime timestampCreated() const { return m_timestampCreated; }
    void setTimestampCreated(const QDateTime& time);
    QDateTime timestampModified() const { return m_timestampModified; }
    void setTimestampModified(const QDateTime& time);
    QDateTime timestampLastSync() const { return m_timestampLastSync; }
    void setTimestampLastSync(const QDateTime& time);
    bool needUpSync() const { return m_needUpSync; }
    void setNeedUpSync(bool needUpSync);
    // Clears needUpSync, stores the sync time and emits notifyModified; the modification time stays.
    void markSynced(const QDateTime& time);

    const QList<DcDocument*>& linkedDocs() const { return m_linkedDocs; }
    DcLinkTargetList allLinkTargets() const { return m_linkTargetList; }

    bool operator==(const DcDocument& other) const { return m_uuid == other.m_uuid; }

    QJsonObject toJsonObject(int flags);
    static int docTypeFromJson(const QJsonObject& json);
    static QUuid uuidFromJson(const QJsonObject& json);
    static QStringList documentNames(const QList<DcDocument*>& documents);
    // The display names of the docTypes 1 to 8.
    static const QMap<int, QString>& docTypeNames();

    // Links. silent is handed to every setModified call an operation makes, on either document.
    void link(DcDocument* other, bool bothSides, bool silent);
    void unlink(DcDocument* other, bool bothSides, bool silent);
    void linkAll(const QList<DcDocument*>& others, bool silent);
    void unlinkAll(const QList<DcDocument*>& others, bool silent);
    // Adds the link target here and its reverse entry on the partner.
    void addLinkTarget(const DcLinkTarget& target, bool silent);
    // Appends to this document's list only, without a test.
    void appendLinkTarget(const DcLinkTarget& target, bool silent);
    // Removes the first equal entry from this document's list only.
    void removeOwnLinkTarget(const DcLinkTarget& target, bool silent);
    // Removes the link target here and its reverse entry on the partner.
    void removeLinkTarget(const DcLinkTarget& target, bool silent);
    void linkTo(const DcLinkTarget& target, bool silent);
    void unlinkFrom(const DcLinkTarget& target, bool silent);
    // Removes this document from all its partners and empties both lists. A partner loses its plain
    // link where this document names it as well (a link only the partner holds stays), and for each
    // link target of this document the first equal reverse entry. Each removal notifies the partner.
    void unlinkEverything(bool silent);
    // The same rule for each of the documents, leaving every partner with the lists that one call per
    // document would leave, but with each partner's lists gone through once for all of them: a tax
    // case linked to many thousand receipts is not searched once per receipt. Each partner that stays
    // and lost a link is notified once, after all lists changed; the documents themselves are
    // notified, once each, only when silent is false.
    static void unlinkEverything(const QList<DcDocument*>& documents, bool silent);

    QList<DcDocument*> linkedDocuments(int docType) const;
    QList<DcDocument*> linkedDocumentsOfTypes(const QList<int>& docTypes) const;
    QList<DcDocument*> allLinkedDocuments() const;
    DcLinkTargetList linkTargetsOfType(int docType) const;
    DcLinkTargetList linkTargetsOfTypes(const QList<int>& docTypes) const;
    DcLinkTargetList linkTargetsWithInfo(const QString& info) const;
    DcLinkTargetList linkTargets(const QString& info, const QList<int>& docTypes) const;

    int linkState(const DcDocument* document) const;
    int linkStateByUuid(const QUuid& uuid) const;
    int linkStateOfTarget(const DcLinkTarget& target) const;
    int linkStateOfTargetUuid(const DcLinkTargetUuid& target) const;
    int linkStateOfAny(const QList<QUuid>& uuids) const;
    int linkStateOfAnyDocument(const QList<DcDocument*>& documents) const;
    int allLinkedByUuid(const QList<QUuid>& uuids) const;
    int allLinked(const QList<DcDocument*>& documents) const;

    // Writes "links" and "infolinks" for the partners of the given docTypes. Always true.
    bool linksToJson(QJsonObject& json, const QList<int>& docTypes) const;
    static DocUuidList linkedUuidsFromJson(const QJsonObject& json);
    static DcLinkTargetUuidList linkTargetsFromJson(const QJsonObject& json);

Q_SIGNALS:
    void notifyModified(DcDocument* document);

protected:
    // Only label documents change their docType.
    void replaceDocType(int docType) { m_docType = docType; }

private:
    bool hasPlainLink(const DcDocument* other) const;
    // The three steps of unlinkEverything for many documents: collect the partners and the reverse
    // entries they lose, prune each partner's lists, then empty the documents' lists and notify.
    struct Departure;
    static Departure collectDeparture(const QList<DcDocument*>& documents);
    // On a partner: drops its links to the documents that leave; true when it lost one.
    bool dropDeparted(Departure& departure);
    static void clearAndNotify(const QList<DcDocument*>& documents, QSet<const DcDocument*>& leaving,
        const QList<DcDocument*>& changed, bool silent);

    QUuid m_uuid;
    QString m_name;
    int m_docType = 0;
    int m_deleteState = Live;
    QList<DcDocument*> m_linkedDocs;
    // The same documents once the list is long (a category of many receipts), for a membership test
    // without a search of the list; empty while the list is short.
    QSet<const DcDocument*> m_linkedIndex;
    DcLinkTargetList m_linkTargetList;
    QDateTime m_timestampCreated;
    QDateTime m_timestampModified;
    QDateTime m_timestampLastSync;
    bool m_needUpSync = false;
    bool m_readingStoredValues = false;
};
