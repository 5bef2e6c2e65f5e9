#include "bmmaintable.h"

#include "belegmanager.h"
#include "bmfilter.h"
#include "bmmaintableheaderview.h"
#include "bmmaintablesortfilterproxy.h"
#include "centercheckboxdelegate.h"
#include "currencydelegate.h"
#include "dcviewmodelbeleg.h"
#include "linkcolumndelegate.h"
#include "metricmanager.h"
#include "summarycolumndelegate.h"

#include <QTableView>
#include <QTimer>

namespace {

using Beleg = DcViewModelBeleg;

int settingInt(BmSettings* settings, int keyId, int defaultValue)
{
    bool ok = false;
    const int value = settings->value(keyId, defaultValue).toInt(&ok);
    return ok ? value : defaultValue;
}

} // namespace

BMMainTable::BMMainTable(BelegManager* core, BMFilter* filter, QTableView* view, QObject* delegateParent)
    : QObject(view)
    , m_core(core)
    , m_view(view)
{
    MetricManager* metrics = MetricManager::instance();
    m_compactLayoutWidth = settingInt(core->settings(), BmSettings::CompactLayoutWidth, metrics->scale(600));
    m_nameColumnWidth = settingInt(core->settings(), BmSettings::ColumnNameWidth, metrics->scale(300));

    m_proxy = new BMMainTableSortFilterProxy(filter, view);
    m_proxy->setSourceModel(core->docManager()->viewModel(BelegManager::ReceiptModel));
    view->setModel(m_proxy);

    m_summaryDelegate = new SummaryColumnDelegate(delegateParent);
    view->setItemDelegateForColumn(Beleg::SelectColumn, new CenterCheckboxDelegate(delegateParent));
    view->setItemDelegateForColumn(Beleg::LinkColumn, new LinkColumnDelegate(delegateParent));
    view->setItemDelegateForColumn(Beleg::AmountColumn, new CurrencyDelegate(delegateParent));

    // The header replaces the form's one and keeps its stretched last section.
    const bool stretchLastSection = view->horizontalHeader()->stretchLastSection();
    m_header = new BMMainTableHeaderView(Qt::Horizontal, nullptr);
    m_header->setStretchLastSection(stretchLastSection);
    view->setHorizontalHeader(m_header);
    m_header->attachProxy(m_proxy);

    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setShowGrid(false);
    for (int column : { Beleg::TypeColumn, Beleg::CreatedColumn, Beleg::ModifiedColumn, Beleg::UntouchedNewColumn,
             Beleg::NumberColumn, Beleg::BelegDateColumn, Beleg::VatColumn, Beleg::NetColumn, Beleg::CommentColumn })
        view->setColumnHidden(column, true);

    setCompactLayout(false);

    view->setWordWrap(false);
    // Beside the compact filter panel and the detail panel in a window of the default size.
    view->setMinimumWidth(m_compactLayoutWidth / 3);
    // The indicator is placed before the sort is switched on, which then sorts once by the name;
    // sorting by the default indicator first and again by the name would only repeat the work.
    m_header->setSortIndicator(Beleg::NameColumn, Qt::AscendingOrder);
    view->setSortingEnabled(true);
    // Enabling the sort shows the indicator again; the table never shows it.
    m_header->setSortIndicatorShown(false);
}

BMMainTable::~BMMainTable() = default;

void BMMainTable::setCompactLayout(bool compact)
{
    if (compact == m_compact)
        return;
    // The header remembers the width of the last shown section while it stretches it (the name
    // column in the compact row) and would hand that width to the person column when it is last
    // again: the table then runs into a horizontal scroll bar. The switch is made without that
    // stretch; the stretched sections of either layout share the width anew.
    const bool stretchLastSection = m_header->stretchLastSection();
    m_header->setStretchLastSection(false);
    if (compact)
        m_nameColumnWidth = m_view->columnWidth(Beleg::NameColumn);
    else
        m_view->setColumnWidth(Beleg::NameColumn, m_nameColumnWidth);
    m_compact = compact;
    m_view->setItemDelegateForColumn(Beleg::NameColumn, compact ? m_summaryDelegate : nullptr);
    m_header->setNameSectionResizeMode(compact ? QHeaderView::Stretch : QHeaderView::Interactive);
    if (!compact)
        m_view->setColumnWidth(Beleg::NameColumn, m_nameColumnWidth);
    for (int column : { Beleg::DateColumn, Beleg::AmountColumn, Beleg::CategoryColumn, Beleg::PersonColumn })
        m_view->setColumnHidden(column, compact);
    m_header->setStretchLastSection(stretchLastSection);
    m_view->verticalHeader()->setDefaultSectionSize(MetricManager::instance()->scale(compact ? 70 : 30));

    const QModelIndexList selected
        = m_view->selectionModel() ? m_view->selectionModel()->selectedRows() : QModelIndexList();
    if (selected.size() == 1) {
        const QPersistentModelIndex row(selected.first());
        QTimer::singleShot(0, m_view, [view = m_view, row]() {
            if (row.isValid())
                view->scrollTo(row);
        });
    }
}

void BMMainTable::saveOnClose()
{
    if (!m_compact)
        m_nameColumnWidth = m_view->columnWidth(Beleg::NameColumn);
    m_core->settings()->setValue(BmSettings::ColumnNameWidth, m_nameColumnWidth);
}
