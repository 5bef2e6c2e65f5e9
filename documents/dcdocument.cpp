/*
 * Holds a document's stored fields and its links, and turns both into JSON and back. setName,
 * setDeleteState, link and unlink report through setModified, which emits after the change.
 * Two-sided link calls change this side and then make a one-sided call on the partner, so they do
 * not bounce back. Links are raw pointers, and reading link JSON yields just uuids: the caller
 * first builds the documents with fromJson, then finds the partners and links them. Removing many
 * documents at once runs in a fixed order: collect, prune the partners, empty the lists, notify.
 */
#include "dcdocument.h"

#include "stringfunctions.h"

#include <QHash>
#include <QJsonArray>

#include <utility>

namespace {
QDateTime toUtc(const QDateTime& time)
{
    if (!time.isValid())
        return {};
    return time.toUTC();
}

// The offset in the text is honoured: "2024-03-01T12:00:00+01:00" is stored as 11:00 UTC. Text
// that does not parse ends as an invalid time.
QDateTime dateTimeFromJson(const QJsonValue& value)
{
    return toUtc(QDateTime::fromString(value.toString(), Qt::ISODate));
}

QString timestampText(const QDateTime& time)
{
    const QString text = StringFunctions::toIsoUtcString(time);
    return text.isNull() ? QStringLiteral("") : text;
}

// A null document matches no type, so callers can pass the document() of a link target without
// testing it first.
bool hasDocType(const DcDocument* document, const QList<int>& docTypes)
{
    return document && docTypes.contains(document->docType());
}
} // namespace

DcDocument::DcDocument(int docType)
    : m_docType(docType)
{ }

// Does not touch the links. Partners hold raw pointers to this document, so unlinkEverything has
// to run before the delete, unless the partners go too.
DcDocument::~DcDocument() = default;

bool DcDocument::isLabelDocument() const
{
    return false;
}

// A document "Miete" linked to the live documents "Haus" and "Anna" gives "Miete|Haus, Anna||";
// with no links it gives "Miete|||". The names follow the link order, plain links before link
// targets.
QString DcDocument::searchText() const
{
    QStringList names;
    for (const DcDocument* document : allLinkedDocuments()) {
        // File documents and deleted documents do not count.
        if (document->docType() != DocTypeAsset && document->deleteState() == Live)
            names.append(document->name());
    }
    return m_name + QLatin1Char('|') + names.join(QLatin1String(", ")) + QLatin1String("||");
}

bool DcDocument::isUntouchedNew() const
{
    return false;
}

QDate DcDocument::documentDate() const
{
    return {};
}

void DcDocument::initNew()
{
    m_uuid = QUuid::createUuid();
    m_timestampCreated = QDateTime::currentDateTimeUtc();
    // Copied rather than read from the clock again, so both times of a new document are exactly
    // equal.
    m_timestampModified = m_timestampCreated;
}

void DcDocument::setModified(bool silent)
{
    // Stops before the signal too, so loading neither stamps the document nor reaches a listener.
    if (m_readingStoredValues)
        return;
    if (!silent) {
        m_needUpSync = true;
        m_timestampModified = QDateTime::currentDateTimeUtc();
    }
    // Comes last so that listeners see the new flag and time. Silent keeps those two unchanged but
    // still emits.
    Q_EMIT notifyModified(this);
}

bool DcDocument::fromJson(const QJsonObject& json)
{
    const QJsonObject doc = json.value(QLatin1String("doc")).toObject();
    // A "doc" that is not an object reads as an empty one and is refused here as well.
    if (doc.isEmpty())
        return false;
    const QJsonValue uuidValue = doc.value(QLatin1String("uuid"));
    const QJsonValue nameValue = doc.value(QLatin1String("name"));
    const QJsonValue docTypeValue = doc.value(QLatin1String("doctype"));
    const QJsonValue deleteStateValue = doc.value(QLatin1String("deletestate"));
    // Only a missing key fails; a key holding JSON null passes and reads as an empty text or 0.
    // The test runs before the first assignment, which keeps a refused document unchanged.
    if (uuidValue.isUndefined() || nameValue.isUndefined() || docTypeValue.isUndefined()
        || deleteStateValue.isUndefined())
        return false;

    const QUuid uuid = QUuid::fromString(uuidValue.toString());
    const int docType = docTypeValue.toInt();
    // Another uuid makes this object take over the identity in the JSON, docType included. With
    // the same uuid the docType has to agree: 3 in the JSON against 7 here is refused before any
    // field changes.
    if (uuid != m_uuid) {
        m_uuid = uuid;
        m_docType = docType;
    } else if (docType != m_docType) {
        return false;
    }

    // These two setters may stamp the modification time with the present, so the stored timestamps
    // have to follow them; in the other order the stored time would be lost.
    setName(nameValue.toString());
    setDeleteState(deleteStateValue.toInt());
    setTimestampCreated(dateTimeFromJson(doc.value(QLatin1String("timestampcreated"))));
    setTimestampModified(dateTimeFromJson(doc.value(QLatin1String("timestampmodified"))));
    const QJsonValue needUpSyncValue = doc.value(QLatin1String("needupsync"));
    // Both sync fields are optional, since toJson writes them only on request. Without the key the
    // flag keeps its current value, which is true if a setter above has just marked the document.
    if (!needUpSyncValue.isUndefined())
        m_needUpSync = needUpSyncValue.toBool();
    const QJsonValue lastSyncValue = doc.value(QLatin1String("timestamplastsync"));
    if (!lastSyncValue.isUndefined())
        m_timestampLastSync = dateTimeFromJson(lastSyncValue);
    return true;
}

bool DcDocument::toJson(QJsonObject& json, int flags)
{
    QJsonObject doc;
    doc.insert(QLatin1String("uuid"), m_uuid.toString(QUuid::WithBraces));
    doc.insert(QLatin1String("name"), m_name);
    doc.insert(QLatin1String("doctype"), m_docType);
    doc.insert(QLatin1String("deletestate"), m_deleteState);
    doc.insert(QLatin1String("timestampmodified"), timestampText(m_timestampModified));
    doc.insert(QLatin1String("timestampcreated"), timestampText(m_timestampCreated));
    // The limit itself is excluded: flags of 1000 leave the sync fields out, 1001 writes them.
    if (flags > 1000) {
        doc.insert(QLatin1String("needupsync"), m_needUpSync);
        doc.insert(QLatin1String("timestamplastsync"), timestampText(m_timestampLastSync));
    }
    json.insert(QLatin1String("doc"), doc);
    return true;
}

void DcDocument::setUuid(const QUuid& uuid)
{
    if (uuid != m_uuid)
        m_uuid = uuid;
}

void DcDocument::setName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    setModified(false);
}

void DcDocument::setDeleteState(int deleteState)
{
    if (deleteState == m_deleteState)
        return;
    m_deleteState = deleteState;
    setModified(false);
}

void DcDocument::setTimestampCreated(const QDateTime& time)
{
    m_timestampCreated = toUtc(time);
}

void DcDocument::setTimestampModified(const QDateTime& time)
{
    m_timestampModified = toUtc(time);
}

void DcDocument::setTimestampLastSync(const QDateTime& time)
{
    m_timestampLastSync = toUtc(time);
}

void DcDocument::setNeedUpSync(bool needUpSync)
{
    m_needUpSync = needUpSync;
}

// Emits directly instead of through setModified, which would set needUpSync again and move the
// modification time, or, if silent, still obey the reading guard.
void DcDocument::markSynced(const QDateTime& time)
{
    m_needUpSync = false;
    m_timestampLastSync = toUtc(time);
    Q_EMIT notifyModified(this);
}

QJsonObject DcDocument::toJsonObject(int flags)
{
    QJsonObject json;
    toJson(json, flags);
    return json;
}

// Answers 0, which is no DocType, when "doc" or its "doctype" is missing, so a caller can choose
// the class to create before calling fromJson.
int DcDocument::docTypeFromJson(const QJsonObject& json)
{
    return json.value(QLatin1String("doc")).toObject().value(QLatin1String("doctype")).toInt();
}

QUuid DcDocument::uuidFromJson(const QJsonObject& json)
{
    return QUuid::fromString(json.value(QLatin1String("doc")).toObject().value(QLatin1String("uuid")).toString());
}

// A null document gives an empty name instead of being skipped, so the position in the result
// matches the position in the input.
QStringList DcDocument::documentNames(const QList<DcDocument*>& documents)
{
    QStringList names;
    names.reserve(documents.size());
    for (const DcDocument* document : documents)
        names.append(document ? document->name() : QString());
    return names;
}

const QMap<int, QString>& DcDocument::docTypeNames()
{
    static const QMap<int, QString> names {
        { DocTypeKategorie, QStringLiteral("Kategorie") },
        { DocTypePerson, QStringLiteral("Person") },
        { DocTypeBeleg, QStringLiteral("Beleg") },
        { DocTypeAsset, QStringLiteral("Datei") },
        { DocTypeInstitution, QStringLiteral("Instititution") },
        { DocTypeProperty, QStringLiteral("Haus, Wohnung, Grundstück") },
        { DocTypeSteuerfall, QStringLiteral("Steuerfall") },
        { DocTypeStandardKategorie, QStringLiteral("Standard Kategorie") },
    };
    return names;
}

namespace {
// From this many plain links on, membership is kept in a hash as well.
constexpr qsizetype linkIndexSize = 32;
} // namespace

// An empty index means the list itself is the authority; a filled one must hold exactly the
// documents of the list. Whatever changes m_linkedDocs therefore has to change m_linkedIndex as
// well, or this test answers wrongly.
bool DcDocument::hasPlainLink(const DcDocument* other) const
{
    if (m_linkedIndex.isEmpty())
        return m_linkedDocs.contains(other);
    return m_linkedIndex.contains(other);
}

// A link already held here ends the call before the partner is looked at. The index is built once,
// when the 32nd link is appended, and extended from then on. The partner's call passes false for
// bothSides, which ends the exchange after one step.
void DcDocument::link(DcDocument* other, bool bothSides, bool silent)
{
    if (!other || hasPlainLink(other))
        return;
    m_linkedDocs.append(other);
    if (!m_linkedIndex.isEmpty())
        m_linkedIndex.insert(other);
    else if (m_linkedDocs.size() >= linkIndexSize)
        m_linkedIndex = QSet<const DcDocument*>(m_linkedDocs.cbegin(), m_linkedDocs.cend());
    setModified(silent);
    if (bothSides)
        other->link(this, false, silent);
}

void DcDocument::unlink(DcDocument* other, bool bothSides, bool silent)
{
    if (!other || !hasPlainLink(other))
        return;
    m_linkedDocs.removeAll(other);
    // The index is kept even when the list falls below 32 again; it runs empty only together with
    // the list, and then the short-list search applies once more.
    m_linkedIndex.remove(other);
    setModified(silent);
    if (bothSides)
        other->unlink(this, false, silent);
}

void DcDocument::linkAll(const QList<DcDocument*>& others, bool silent)
{
    for (DcDocument* other : others)
        link(other, true, silent);
}

// The list passed in must not be the one linkedDocs() refers to, because unlink shrinks that list
// during the loop; a copy of it works. This document is notified once for each link removed.
void DcDocument::unlinkAll(const QList<DcDocument*>& others, bool silent)
{
    for (DcDocument* other : others)
        unlink(other, true, silent);
}

void DcDocument::addLinkTarget(const DcLinkTarget& target, bool silent)
{
    // A link target lives on both documents; without the partner there is nothing to link.
    if (!target.document() || m_linkTargetList.contains(target))
        return;
    // Duplicates are tested on this side alone; the partner appends the reverse entry without a
    // test, so both lists grow by one together.
    m_linkTargetList.append(target);
    setModified(silent);
    target.document()->appendLinkTarget(target.reverseFor(this), silent);
}

void DcDocument::appendLinkTarget(const DcLinkTarget& target, bool silent)
{
    if (!target.document())
        return;
    m_linkTargetList.append(target);
    setModified(silent);
}

void DcDocument::removeOwnLinkTarget(const DcLinkTarget& target, bool silent)
{
    const qsizetype index = m_linkTargetList.indexOf(target);
    if (index < 0)
        return;
    m_linkTargetList.removeAt(index);
    setModified(silent);
}

void DcDocument::removeLinkTarget(const DcLinkTarget& target, bool silent)
{
    const qsizetype index = m_linkTargetList.indexOf(target);
    if (index < 0)
        return;
    // The stored entry knows the partner even when the caller named it by uuid only.
    DcDocument* partner = target.document() ? target.document() : m_linkTargetList.at(index).document();
    // The partner had to be taken from the list before this call, since index no longer names that
    // entry afterwards.
    removeOwnLinkTarget(target, silent);
    if (partner)
        partner->removeOwnLinkTarget(target.reverseFor(this), silent);
}

// The info decides which kind of link is made. Without it only the target's document is used, and
// a null one is ignored by link. unlinkFrom chooses the same way, so the same target undoes what
// it made.
void DcDocument::linkTo(const DcLinkTarget& target, bool silent)
{
    if (target.hasInfo())
        addLinkTarget(target, silent);
    else
        link(target.document(), true, silent);
}

void DcDocument::unlinkFrom(const DcLinkTarget& target, bool silent)
{
    if (target.hasInfo())
        removeLinkTarget(target, silent);
    else
        unlink(target.document(), true, silent);
}

void DcDocument::unlinkEverything(bool silent)
{
    // A copy keeps the loop valid if a partner is this document itself or a listener changes the
    // list while partners are being notified.
    const QList<DcDocument*> partners = m_linkedDocs;
    for (DcDocument* partner : partners)
        partner->unlink(this, false, silent);
    m_linkedDocs.clear();
    m_linkedIndex.clear();
    const DcLinkTargetList targets = m_linkTargetList;
    for (const DcLinkTarget& target : targets) {
        if (target.document())
            target.document()->removeOwnLinkTarget(target.reverseFor(this), silent);
    }
    m_linkTargetList.clear();
    // Silent sends no signal for this document at all, whereas the partners above still emit
    // through setModified(true).
    if (!silent)
        setModified(false);
}

// What the documents that leave take from their partners: the partners in the order met, and the
// reverse entries each partner keeps for their link targets, by the partner and the uuid of the
// document that goes.
struct DcDocument::Departure
{
    // Serves as the membership test while partners are pruned; clearAndNotify later uses it up to
    // notify each document once.
    QSet<const DcDocument*> leaving;
    QList<DcDocument*> partners;
    // A partner can look up just the entries of one departing document, rather than search those
    // of all. dropDeparted removes entries from these lists as it matches them.
    QHash<std::pair<const DcDocument*, QUuid>, DcLinkTargetList> reverseEntries;
    // Partners absent from this set had plain links only, so dropDeparted can skip rebuilding
    // their link target lists.
    QSet<const DcDocument*> losingEntries;
};

DcDocument::Departure DcDocument::collectDeparture(const QList<DcDocument*>& documents)
{
    Departure departure;
    // Doubles the partner list as a set for a quick duplicate test, while the list keeps the order
    // in which partners are later notified.
    QSet<const DcDocument*> met;
    const auto meet = [&](DcDocument* partner) {
        if (!met.contains(partner)) {
            met.insert(partner);
            departure.partners.append(partner);
        }
    };
    for (DcDocument* document : documents) {
        // A document given twice must count once. Otherwise its reverse entries would be filed
        // twice, and a partner holding two equal entries would lose both for one link target.
        if (!document || departure.leaving.contains(document))
            continue;
        departure.leaving.insert(document);
        for (DcDocument* partner : std::as_const(document->m_linkedDocs)) {
            if (partner)
                meet(partner);
        }
        for (const DcLinkTarget& target : std::as_const(document->m_linkTargetList)) {
            if (!target.document())
                continue;
            meet(target.document());
            departure.losingEntries.insert(target.document());
            // A receipt with two link targets on one tax case files two entries under the tax case
            // and the receipt's uuid, so up to two are taken there.
            departure.reverseEntries[{ target.document(), document->uuid() }].append(target.reverseFor(document));
        }
    }
    return departure;
}

bool DcDocument::dropDeparted(Departure& departure)
{
    // A plain link goes where the document that goes names this one as well: a link that only this
    // one holds stays, as unlink on this side alone would leave it.
    qsizetype kept = 0;
    // Closes the gaps in one pass: of five links with positions 1 and 3 leaving, those at 2 and 4
    // move to 1 and 2, kept ends at 3 and removed becomes 2.
    for (qsizetype index = 0; index < m_linkedDocs.size(); ++index) {
        DcDocument* other = m_linkedDocs.at(index);
        // Asks the departing document for its own list, so those lists must still be full at this
        // point; clearing them earlier would keep every plain link here.
        if (departure.leaving.contains(other) && other->hasPlainLink(this)) {
            m_linkedIndex.remove(other);
            continue;
        }
        if (kept != index)
            m_linkedDocs[kept] = other;
        ++kept;
    }
    qsizetype removed = m_linkedDocs.size() - kept;
    m_linkedDocs.resize(kept);
    if (!departure.losingEntries.contains(this))
        return removed > 0;
    // Each reverse entry takes the first equal entry of this list, as one removal after the other
    // would.
    DcLinkTargetList remaining;
    remaining.reserve(m_linkTargetList.size());
    qsizetype taken = 0;
    for (const DcLinkTarget& entry : std::as_const(m_linkTargetList)) {
        const auto found = departure.reverseEntries.find({ this, entry.uuid() });
        const qsizetype index = found == departure.reverseEntries.end() ? -1 : found->indexOf(entry);
        if (index >= 0) {
            // Uses the reverse entry up. With one reverse entry and three equal entries in this
            // list, the first goes and the other two stay.
            found->removeAt(index);
            ++taken;
        } else {
            remaining.append(entry);
        }
    }
    if (taken > 0)
        m_linkTargetList = remaining;
    removed += taken;
    return removed > 0;
}

void DcDocument::clearAndNotify(const QList<DcDocument*>& documents, QSet<const DcDocument*>& leaving,
    const QList<DcDocument*>& changed, bool silent)
{
    // All lists are emptied before the first signal, so no listener meets a half-removed link.
    for (DcDocument* document : documents) {
        if (!document)
            continue;
        document->m_linkedDocs.clear();
        document->m_linkedIndex.clear();
        document->m_linkTargetList.clear();
    }
    for (DcDocument* partner : changed)
        partner->setModified(silent);
    if (silent)
        return;
    for (DcDocument* document : documents) {
        // remove answers true only the first time, so a document given twice is notified once.
        if (document && leaving.remove(document))
            document->setModified(false);
    }
}

void DcDocument::unlinkEverything(const QList<DcDocument*>& documents, bool silent)
{
    Departure departure = collectDeparture(documents);
    QList<DcDocument*> changed;
    // dropDeparted changes only the reverse entries of departure, not the partner list being
    // walked here.
    for (DcDocument* partner : std::as_const(departure.partners)) {
        // A partner that goes as well is emptied with the others.
        if (!departure.leaving.contains(partner) && partner->dropDeparted(departure))
            changed.append(partner);
    }
    clearAndNotify(documents, departure.leaving, changed, silent);
}

QList<DcDocument*> DcDocument::linkedDocuments(int docType) const
{
    return linkedDocumentsOfTypes({ docType });
}

QList<DcDocument*> DcDocument::linkedDocumentsOfTypes(const QList<int>& docTypes) const
{
    QList<DcDocument*> result;
    for (DcDocument* document : m_linkedDocs) {
        if (hasDocType(document, docTypes))
            result.append(document);
    }
    for (const DcLinkTarget& target : m_linkTargetList) {
        // A partner can be linked plainly and by several link targets, yet appears once. The plain
        // links need no such test because link refuses duplicates.
        if (hasDocType(target.document(), docTypes) && !result.contains(target.document()))
            result.append(target.document());
    }
    return result;
}

// Filters neither by docType nor by delete state, so deleted partners are included; searchText
// sorts them out itself.
QList<DcDocument*> DcDocument::allLinkedDocuments() const
{
    QList<DcDocument*> result = m_linkedDocs;
    for (const DcLinkTarget& target : m_linkTargetList) {
        if (target.document() && !result.contains(target.document()))
            result.append(target.document());
    }
    return result;
}

DcLinkTargetList DcDocument::linkTargetsOfType(int docType) const
{
    return linkTargetsOfTypes({ docType });
}

DcLinkTargetList DcDocument::linkTargetsOfTypes(const QList<int>& docTypes) const
{
    DcLinkTargetList result;
    for (const DcLinkTarget& target : m_linkTargetList) {
        if (hasDocType(target.document(), docTypes))
            result.append(target);
    }
    return result;
}

// Compares the whole text without regard to case: "miete" finds "Miete" but not "Miete 2023".
DcLinkTargetList DcDocument::linkTargetsWithInfo(const QString& info) const
{
    DcLinkTargetList result;
    for (const DcLinkTarget& target : m_linkTargetList) {
        if (target.info().compare(info, Qt::CaseInsensitive) == 0)
            result.append(target);
    }
    return result;
}

DcLinkTargetList DcDocument::linkTargets(const QString& info, const QList<int>& docTypes) const
{
    DcLinkTargetList result;
    for (const DcLinkTarget& target : m_linkTargetList) {
        if (target.info().compare(info, Qt::CaseInsensitive) == 0 && hasDocType(target.document(), docTypes))
            result.append(target);
    }
    return result;
}

// A plain link wins: a partner linked both ways answers PlainlyLinked. Info texts play no part
// here, so EqualLinkTarget is never the answer.
int DcDocument::linkState(const DcDocument* document) const
{
    if (!document)
        return NotLinked;
    if (hasPlainLink(document))
        return PlainlyLinked;
    const bool isTarget = std::any_of(m_linkTargetList.cbegin(), m_linkTargetList.cend(),
        [document](const DcLinkTarget& target) { return target.document() == document; });
    return isTarget ? LinkTargetDocument : NotLinked;
}

// Searches the lists one by one, as the index holds pointers and cannot answer for a uuid.
int DcDocument::linkStateByUuid(const QUuid& uuid) const
{
    const bool plain = std::any_of(m_linkedDocs.cbegin(), m_linkedDocs.cend(),
        [&uuid](const DcDocument* document) { return document->uuid() == uuid; });
    if (plain)
        return PlainlyLinked;
    const bool isTarget = std::any_of(m_linkTargetList.cbegin(), m_linkTargetList.cend(),
        [&uuid](const DcLinkTarget& target) { return target.uuid() == uuid; });
    return isTarget ? LinkTargetDocument : NotLinked;
}

int DcDocument::linkStateOfTarget(const DcLinkTarget& target) const
{
    // With an info the whole entry has to be equal. The same partner under another info answers
    // NotLinked, even if it is also linked plainly.
    if (target.hasInfo())
        return m_linkTargetList.contains(target) ? EqualLinkTarget : NotLinked;
    return linkState(target.document());
}

int DcDocument::linkStateOfTargetUuid(const DcLinkTargetUuid& target) const
{
    if (target.hasInfo())
        return m_linkTargetList.contains(target) ? EqualLinkTarget : NotLinked;
    return linkStateByUuid(target.uuid());
}

// The order of the uuids decides the state: if the first is a link target and the second a plain
// link, the answer is 2, not 1. An empty list gives NotLinked.
int DcDocument::linkStateOfAny(const QList<QUuid>& uuids) const
{
    for (const QUuid& uuid : uuids) {
        if (const int state = linkStateByUuid(uuid); state != NotLinked)
            return state;
    }
    return NotLinked;
}

int DcDocument::linkStateOfAnyDocument(const QList<DcDocument*>& documents) const
{
    for (const DcDocument* document : documents) {
        if (const int state = linkState(document); state != NotLinked)
            return state;
    }
    return NotLinked;
}

// An empty list answers AllLinked, since all_of holds for an empty range; callers that need at
// least one uuid must test for that.
int DcDocument::allLinkedByUuid(const QList<QUuid>& uuids) const
{
    const bool all = std::all_of(
        uuids.cbegin(), uuids.cend(), [this](const QUuid& uuid) { return linkStateByUuid(uuid) != NotLinked; });
    return all ? AllLinked : NotLinked;
}

int DcDocument::allLinked(const QList<DcDocument*>& documents) const
{
    // A null document counts as not linked and turns the whole answer to NotLinked.
    const bool all = std::all_of(documents.cbegin(), documents.cend(),
        [this](const DcDocument* document) { return linkState(document) != NotLinked; });
    return all ? AllLinked : NotLinked;
}

bool DcDocument::linksToJson(QJsonObject& json, const QList<int>& docTypes) const
{
    // The key is left out only when the list itself is empty. With links present but none of the
    // wanted docTypes, an empty array is written.
    if (!m_linkedDocs.isEmpty()) {
        QJsonArray links;
        for (DcDocument* document : m_linkedDocs) {
            if (hasDocType(document, docTypes))
                links.append(DcLinkTarget(document, QString(), QString()).toJson());
        }
        json.insert(QLatin1String("links"), links);
    }
    if (!m_linkTargetList.isEmpty()) {
        QJsonArray infoLinks;
        for (const DcLinkTarget& target : m_linkTargetList) {
            if (hasDocType(target.document(), docTypes))
                infoLinks.append(target.toJson());
        }
        json.insert(QLatin1String("infolinks"), infoLinks);
    }
    return true;
}

// Returns uuids in file order without looking up documents, so partners not yet loaded do no harm.
// A missing "links" gives an empty list.
DocUuidList DcDocument::linkedUuidsFromJson(const QJsonObject& json)
{
    DocUuidList uuids;
    const QJsonArray links = json.value(QLatin1String("links")).toArray();
    for (const QJsonValue& link : links)
        uuids.append(DcLinkTargetUuid(link.toObject()).uuid());
    return uuids;
}

// The counterpart for "infolinks"; the entries stay uuid-based until the caller has found the
// partners.
DcLinkTargetUuidList DcDocument::linkTargetsFromJson(const QJsonObject& json)
{
    DcLinkTargetUuidList targets;
    const QJsonArray infoLinks = json.value(QLatin1String("infolinks")).toArray();
    for (const QJsonValue& infoLink : infoLinks)
        targets.append(DcLinkTargetUuid(infoLink.toObject()));
    return targets;
}
