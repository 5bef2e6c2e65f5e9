#pragma once

#include "taxfilesfiltermodel.h"

#include <QObject>
#include <QTimer>

class FinoraCenterClass;
class ModeInfos;

// The search, mode filter and sort order of the main window's tax-case list: the controls above the
// list, the column headers of the table and the sort setting they keep. Works on the window's form
// and filter model, which outlive it.
class FinoraCenterSearchBar : public QObject
{
    Q_OBJECT

public:
    FinoraCenterSearchBar(FinoraCenterClass* ui, TaxFilesFilterModel* filterModel, const ModeInfos* modeInfos);

    // The search field, the mode filter and the sort box, with the stored order chosen.
    void setupSearchAndSort();
    // Clicks on the column captions of the table change the order.
    void setupColumnHeaderClicks();

Q_SIGNALS:
    // The search text went into the filter model: the list may have become empty.
    void searchTextApplied();

public Q_SLOTS:
    void onTaxFileFilterChanged(const QString& filterName);
    void onSortNameColumnClicked();
    void onResetSearchFilter();
    void updateSearchTextFilter();

private Q_SLOTS:
    void onTaxFileSortChanged();
    void onSortFileTypeColumnClicked();
    void onSortModifiedDateColumnClicked();
    void onSortSendStateColumnClicked();
    void toggleSortDirection(
        TaxFilesFilterModel::SortType defaultSortType, TaxFilesFilterModel::SortType toggledSortType);
    void updateColumnSortIndicator();
    void onSearchTextEdited(const QString& searchText);

private:
    FinoraCenterClass* m_ui;
    TaxFilesFilterModel* m_taxFilesFilterModel;
    const ModeInfos* m_modeInfos;
    QTimer m_searchDelayTimer;
};
