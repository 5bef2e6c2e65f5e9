#pragma once

#include "dclinktarget.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUuid>

class DcDocument;

// The filter of the receipt table: a date condition, per-docType sets of linked documents
// (categories, persons), a link condition and a search term. It lives in memory only and owns neither
// widgets nor documents; the table's proxy asks accepts() for every row. Every change is announced so
// that the proxy re-filters and the panels refresh. GUI thread only.
class BMFilter : public QObject
{
    Q_OBJECT

public:
    enum DateType : int
    {
        DateTypeNone = 0,
        DateTypeRange = 1,
        DateTypeWithoutDate = 2,
    };

    enum LinkType : int
    {
        LinkTypeNone = 0,
        LinkTypeDoc = 1,
        LinkTypeCurrentLinkTarget = 2,
        LinkTypeUnlinked = 3,
    };

    struct DocTypeFilter
    {
        // True: linked with at least one of uuids. False: no linked document of the docType at all.
        bool with = true;
        // Sorted ascending; empty exactly when with is false.
        QList<QUuid> uuids;
    };

    BMFilter();
    ~BMFilter() override;

    // Date, docType sets, link and search, each asked only when the ones before held.
    bool accepts(const DcDocument* document) const;

    int dateType() const { return m_dateType; }
    QDate dateFrom() const { return m_dateFrom; }
    QDate dateTo() const { return m_dateTo; }
    QList<QUuid> docTypeUuids(int docType) const;
    bool hasDocTypeFilter(int docType) const { return m_docTypeFilters.contains(docType); }
    bool docTypeFilterWith(int docType) const { return m_docTypeFilters.value(docType).with; }
    int linkType() const { return m_linkType; }
    DcLinkTarget linkTarget() const { return m_linkTarget; }
    QString searchTerm() const { return m_searchTerm; }
    // Whether any condition but the search term is set.
    bool isActive() const;

    void setDateFrom(const QDate& date);
    void setDateTo(const QDate& date);
    void setDateType(int dateType);
    void setLinkType(int linkType);
    void setLinkTarget(const DcLinkTarget& target);
    void setDocTypeFilter(int docType, QList<QUuid> uuids, bool with);
    void removeDocTypeFilter(int docType);
    void setSearchTerm(const QString& term);
    // Clears every condition but the date bounds and the link target.
    void reset();

Q_SIGNALS:
    void filterChanged();
    void filterLoaded();
    void searchTermChanged(const QString& searchTerm);

private:
    bool acceptsDate(const DcDocument* document) const;
    bool acceptsDocTypes(const DcDocument* document) const;
    bool acceptsLink(const DcDocument* document) const;

    QMap<int, DocTypeFilter> m_docTypeFilters;
    int m_dateType = DateTypeNone;
    QDate m_dateFrom;
    QDate m_dateTo;
    int m_linkType = LinkTypeNone;
    DcLinkTarget m_linkTarget;
    int m_unlinkedDocType = 7;
    QString m_searchTerm;
};
