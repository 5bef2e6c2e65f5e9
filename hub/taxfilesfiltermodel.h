#pragma once

#include <QSortFilterProxyModel>
#include <QStringList>

// Keeps the rows of the selected modes whose visible texts hold every search word, sorted by one of the
// sort types. Sorting and filtering are not dynamic: rows move only when search text or sort type is set.
class TaxFilesFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    enum SortType
    {
        DefaultOrder = 0,
        ModifiedDateDesc = 1,
        ModifiedDateAsc = 2,
        NameAsc = 3,
        NameDesc = 4,
        SendStateDesc = 5,
        SendStateAsc = 6,
        BescheidDateDesc = 7,
        BescheidDateAsc = 8,
        FileTypeAsc = 9,
        FileTypeDesc = 10,
    };
    Q_ENUM(SortType)

    explicit TaxFilesFilterModel(QObject* parent = nullptr);

    void setModeFilter(const QStringList& modes);
    QStringList modeFilter() const;
    // Splits at every blank (empty words match everything), re-filters and sorts.
    void setSearchText(const QString& text);
    void setSortType(int type);
    int sortType() const;

    static Qt::SortOrder sortOrderForType(int type);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    // Below, equal to or above zero as the left row's key orders before, with or after the right one's.
    int compareRows(const QModelIndex& left, const QModelIndex& right) const;

    QStringList m_modeFilter;
    int m_sortType = DefaultOrder;
    QStringList m_searchWords;
};
