// Search, mode filter and sort order of the main window's tax-case list: the controls above the list,
// the column headers of the table and the setting they keep.
#include "finoracenter.h"

#include "cconfiguration.h"
#include "finoracenterform.h"
#include "hoverbutton.h"
#include "modeinfos.h"
#include "pixmapmanager.h"
#include "widgetstyling.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// The search waits this long after the last change of the text.
constexpr int searchDelayMs = 100;

// Names the configuration section for the sort order. setupSearchAndSort() reads through it and
// onTaxFileSortChanged() writes through it, so both use the same place. The string is built on the
// first call and the returned reference stays valid afterwards.
const QString& startCenterSection()
{
    static const QString section = QStringLiteral("StartCenter");
    return section;
}

const QString& sortKey()
{
    static const QString key = QStringLiteral("Sort");
    return key;
}

const QString& upArrowName()
{
    static const QString name = QStringLiteral("sc_arrow_primary_blue_oben");
    return name;
}

const QString& downArrowName()
{
    static const QString name = QStringLiteral("sc_arrow_primary_blue_unten");
    return name;
}

} // namespace

// Prepares the controls above the list, connects them and restores the stored sort order. The
// filter model and the delay timer must exist beforehand, because choosing the stored order at the
// end already runs onTaxFileSortChanged(). Meant to run once per window: only the reset button's
// connection is guarded against duplicates.
void FinoraCenter::setupSearchAndSort()
{
    QLineEdit* search = ui->m_searchTaxFilesLineEdit;
    search->setClearButtonEnabled(true);
    search->setPlaceholderText(QStringLiteral("z.B. Dateiname, Programmmodul, Kommentar"));
    search->setFocus(Qt::OtherFocusReason);
    // The built-in clear button exists as a child only after setClearButtonEnabled(true), so its
    // icon has to be replaced after that call.
    if (auto* clearButton = search->findChild<QToolButton*>())
        clearButton->setIcon(
            QIcon(*hubPixmapManager()->pixmap(QStringLiteral("sc_filter_zuruecksetzen_lineedit"), true)));

    // Single shot, so that one pause in typing leads to one filter run instead of a repeating one.
    m_searchDelayTimer->setSingleShot(true);
    connect(m_searchDelayTimer, &QTimer::timeout, this, &FinoraCenter::updateSearchTextFilter);
    connect(search, &QLineEdit::textChanged, this, &FinoraCenter::onSearchTextEdited);
    connect(ui->m_filterTaxFilesComboBox, &QComboBox::currentTextChanged, this, &FinoraCenter::onTaxFileFilterChanged);
    connect(ui->m_buttonResetFilter, &QAbstractButton::clicked, this, &FinoraCenter::onResetSearchFilter,
        Qt::UniqueConnection);

    ui->m_taxFilesFilteredWidget->show();
    // Hidden until updateSearchTextFilter() finds a non-empty search text.
    ui->m_buttonResetFilter->hide();

    QComboBox* sort = ui->m_sortTaxFilesComboBox;
    sort->clear();
    const std::pair<const char16_t*, TaxFilesFilterModel::SortType> entries[] = {
        { u"\u00c4nderungsdatum (neu-alt)", TaxFilesFilterModel::ModifiedDateDesc },
        { u"\u00c4nderungsdatum (alt-neu)", TaxFilesFilterModel::ModifiedDateAsc },
        { u"Name (A-Z)", TaxFilesFilterModel::NameAsc },
        { u"Name (Z-A)", TaxFilesFilterModel::NameDesc },
        { u"Programmmodul (A-Z)", TaxFilesFilterModel::FileTypeAsc },
        { u"Programmmodul (Z-A)", TaxFilesFilterModel::FileTypeDesc },
        { u"Elster (neu-alt)", TaxFilesFilterModel::SendStateDesc },
        { u"Elster (alt-neu)", TaxFilesFilterModel::SendStateAsc },
    };
    // Each entry carries its SortType as an int. The setting, the model and findData() work with
    // that number, so the entries can be reordered or reworded without changing what a stored
    // value means.
    for (const auto& [text, type] : entries)
        sort->addItem(QString::fromUtf16(text), int(type));
    // Connected only now, so that choosing the stored order below applies it once.
    sort->setCurrentIndex(-1);
    connect(sort, &QComboBox::currentTextChanged, this, &FinoraCenter::onTaxFileSortChanged);
    // The first addItem() on an empty box selects entry 0. Without the reset to -1 above, a stored
    // order at entry 0 would be no change, no signal would come and the model would never receive
    // it.
    const long stored = cConfiguration::instance().getLong(startCenterSection(), sortKey(), 1);
    const int index = sort->findData(int(stored), Qt::UserRole, Qt::MatchExactly);
    // A stored NameAsc is found at index 2 and selected. A number without an entry gives -1, so
    // entry 0, newest change first, is chosen, and the slot then writes that order back to the
    // configuration.
    sort->setCurrentIndex(index > 0 ? index : 0);
}

// Makes the caption and arrow label of each sortable column react to clicks, then draws the arrow
// for the box's current entry.
void FinoraCenter::setupColumnHeaderClicks()
{
    // SLOT() turns the slot into text that the compiler does not check, so a renamed slot has to
    // be renamed here by hand as well.
    const std::tuple<QLabel*, QLabel*, const char*> columns[] = {
        { ui->m_nameLabel, ui->m_nameSortIndicatorLabel, SLOT(onSortNameColumnClicked()) },
        { ui->m_fileTypeLabel, ui->m_fileTypeSortIndicatorLabel, SLOT(onSortFileTypeColumnClicked()) },
        { ui->m_lastModifiedDateLabel, ui->m_lastModifiedDateSortIndicatorLabel,
            SLOT(onSortModifiedDateColumnClicked()) },
        { ui->m_sendStateLabel, ui->m_sendStateSortIndicatorLabel, SLOT(onSortSendStateColumnClicked()) },
    };
    for (const auto& [caption, indicator, slot] : columns)
        connectClicked(this, slot, caption, { caption, indicator }, this);
    // Without the picture the label keeps its own size.
    const QSize actionsSize = hubPixmapManager()->pixmapSize(QStringLiteral("sc_openTaxfileOverview"), true);
    if (actionsSize.isValid())
        ui->m_actionsLabel->setFixedSize(actionsSize);
    ui->m_actionsLabel->setContentsMargins(0, 0, 0, 0);
    updateColumnSortIndicator();
}

// Restarts the delay on each change, so the filter runs only after a pause. Changes at 0, 60 and
// 120 ms lead to a single run at about 220 ms.
void FinoraCenter::onSearchTextEdited(const QString& searchText)
{
    Q_UNUSED(searchText)
    m_searchDelayTimer->start(searchDelayMs);
}

// Reads the text from the field when the delay ends, so the latest input counts. The empty state
// is updated last, after the model has the new search text.
void FinoraCenter::updateSearchTextFilter()
{
    const QString text = ui->m_searchTaxFilesLineEdit->text();
    m_taxFilesFilterModel->setSearchText(text);
    ui->m_buttonResetFilter->setVisible(!text.isEmpty());
    updateEmptyState();
}

// Clears only the field; the mode filter stays. The change of text goes through the usual delay,
// so the filter is lifted and the button hidden about 100 ms later.
void FinoraCenter::onResetSearchFilter()
{
    ui->m_searchTaxFilesLineEdit->clear();
}

// Filters by mode only if the chosen name leads to a ModeInfo with both a mode and a suffix;
// otherwise the model gets an empty mode list. The current sort order is then applied again.
void FinoraCenter::onTaxFileFilterChanged(const QString& filterName)
{
    const ModeInfo modeInfo = m_modeInfos ? m_modeInfos->modeInfoByName(filterName) : ModeInfo();
    if (!modeInfo.mode.isEmpty() && !modeInfo.suffix.isEmpty())
        m_taxFilesFilterModel->setModeFilter({ modeInfo.mode });
    else
        m_taxFilesFilterModel->setModeFilter({});
    onTaxFileSortChanged();
}

// Takes the order from the box to the configuration, the model and the column arrows. Column
// clicks end here too, since they only change the box.
void FinoraCenter::onTaxFileSortChanged()
{
    const QComboBox* sort = ui->m_sortTaxFilesComboBox;
    // Without a current entry the data is invalid and toInt() gives 0, which would overwrite the
    // stored order. This can happen if the mode filter changes before the sort box has a
    // selection.
    if (sort->currentIndex() < 0)
        return;
    const int type = sort->currentData(Qt::UserRole).toInt();
    cConfiguration::instance().setLong(startCenterSection(), sortKey(), type);
    m_taxFilesFilterModel->setSortType(type);
    updateColumnSortIndicator();
}

// Switches to the default order unless it is already active, in which case the toggled one is
// chosen. Starting from a date order, clicks on the name column give NameAsc, NameDesc, then
// NameAsc again.
void FinoraCenter::toggleSortDirection(
    TaxFilesFilterModel::SortType defaultSortType, TaxFilesFilterModel::SortType toggledSortType)
{
    const int wanted = m_taxFilesFilterModel->sortType() == defaultSortType ? toggledSortType : defaultSortType;
    const int index = ui->m_sortTaxFilesComboBox->findData(wanted, Qt::UserRole, Qt::MatchExactly);
    // The box's signal applies the order; choosing the current entry changes nothing.
    if (index >= 0)
        ui->m_sortTaxFilesComboBox->setCurrentIndex(index);
}

void FinoraCenter::onSortNameColumnClicked()
{
    toggleSortDirection(TaxFilesFilterModel::NameAsc, TaxFilesFilterModel::NameDesc);
}

void FinoraCenter::onSortFileTypeColumnClicked()
{
    toggleSortDirection(TaxFilesFilterModel::FileTypeAsc, TaxFilesFilterModel::FileTypeDesc);
}

// Dates start with the newest first, so the descending order is the default here, unlike for names
// and modules.
void FinoraCenter::onSortModifiedDateColumnClicked()
{
    toggleSortDirection(TaxFilesFilterModel::ModifiedDateDesc, TaxFilesFilterModel::ModifiedDateAsc);
}

void FinoraCenter::onSortSendStateColumnClicked()
{
    toggleSortDirection(TaxFilesFilterModel::SendStateDesc, TaxFilesFilterModel::SendStateAsc);
}

// Shows one arrow, on the column the list is sorted by. The up arrow stands for the order a column
// takes on its first click: A-Z for text, but newest first for dates. The order is read from the
// box, not from the model.
void FinoraCenter::updateColumnSortIndicator()
{
    const QPixmap up = *hubPixmapManager()->pixmap(upArrowName(), true);
    const QPixmap down = *hubPixmapManager()->pixmap(downArrowName(), true);
    // Every indicator keeps the same width, so the captions stay where they are.
    const int width = std::max(up.width(), down.width());
    QLabel* const indicators[] = { ui->m_nameSortIndicatorLabel, ui->m_fileTypeSortIndicatorLabel,
        ui->m_lastModifiedDateSortIndicatorLabel, ui->m_sendStateSortIndicatorLabel };
    // Clears the four arrows first, because the switch below sets only one and the previous column
    // would otherwise keep its own.
    for (QLabel* indicator : indicators) {
        indicator->setPixmap(QPixmap());
        indicator->setFixedWidth(width);
    }
    switch (ui->m_sortTaxFilesComboBox->currentData(Qt::UserRole).toInt()) {
    case TaxFilesFilterModel::NameAsc:
        ui->m_nameSortIndicatorLabel->setPixmap(up);
        break;
    case TaxFilesFilterModel::NameDesc:
        ui->m_nameSortIndicatorLabel->setPixmap(down);
        break;
    case TaxFilesFilterModel::FileTypeAsc:
        ui->m_fileTypeSortIndicatorLabel->setPixmap(up);
        break;
    case TaxFilesFilterModel::FileTypeDesc:
        ui->m_fileTypeSortIndicatorLabel->setPixmap(down);
        break;
    case TaxFilesFilterModel::ModifiedDateDesc:
        ui->m_lastModifiedDateSortIndicatorLabel->setPixmap(up);
        break;
    case TaxFilesFilterModel::ModifiedDateAsc:
        ui->m_lastModifiedDateSortIndicatorLabel->setPixmap(down);
        break;
    case TaxFilesFilterModel::SendStateDesc:
        ui->m_sendStateSortIndicatorLabel->setPixmap(up);
        break;
    case TaxFilesFilterModel::SendStateAsc:
        ui->m_sendStateSortIndicatorLabel->setPixmap(down);
        break;
    default:
        break;
    }
}
