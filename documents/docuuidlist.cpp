/*
 * Fills and searches a uuid list by document or by text, converting both to QUuid first. Null
 * documents and unreadable texts become the null uuid, which is stored and matched like the
 * others.
 */
#include "docuuidlist.h"

#include "dcdocument.h"

DocUuidList::DocUuidList(const QList<DcDocument*>& documents)
{
    reserve(documents.size());
    for (const DcDocument* document : documents)
        append(document ? document->uuid() : QUuid());
}

void DocUuidList::appendText(const QString& text)
{
    append(QUuid::fromString(text));
}

bool DocUuidList::contains(const QString& text) const
{
    return contains(QUuid::fromString(text));
}

bool DocUuidList::contains(const DcDocument* document) const
{
    // A null document is therefore found once a null entry was added.
    return contains(document ? document->uuid() : QUuid());
}

DocUuidList DocUuidList::without(const DocUuidList& other) const
{
    DocUuidList result;
    for (const QUuid& uuid : *this) {
        if (!other.contains(uuid))
            result.append(uuid);
    }
    return result;
}
