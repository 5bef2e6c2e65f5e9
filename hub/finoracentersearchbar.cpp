// Search, mode filter and sort order of the main window's tax-case list: the controls above the list,
// the column headers of the table and the setting they keep.
#include "finoracentersearchbar.h"

#include "cconfiguration.h"
#include "finoracenterform.h"
#include "hoverbutton.h"
#include "modeinfos.h"
#include "pixmapmanager.h"
#include "taxfilesettings.h"
#include "widgetstyling.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// The search waits this long after the last change of the text.
constexpr int searchDelayMs = 100;

// Key of the stored sort order, used both for restoring it at setup and for saving it on each
// change, so the two cannot drift apart.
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

// Only stores the pointers; nothing is connected until the setup methods run. The form and the
// filter model are used without a check, so they must be valid and stay so while this object
// handles signals. The mode infos may be null, which onTaxFileFilterChanged() allows for.
FinoraCenterSearchBar::FinoraCenterSearchBar(
    FinoraCenterClass* ui, TaxFilesFilterModel* filterModel, const ModeInfos* modeInfos)
    : m_ui(ui)
    , m_taxFilesFilterModel(filterModel)
    , m_modeInfos(modeInfos)
{ }

// Sets up the search field, mode filter and sort box and ends by selecting the stored order, which
// passes through onTaxFileSortChanged() to the model and the arrows. Call it once: a second call
// would connect the timer, the text field and both boxes again, and their slots would run twice
// per change.
void FinoraCenterSearchBar::setupSearchAndSort()
{
    QLineEdit* search = m_ui->m_searchTaxFilesLineEdit;
    search->setClearButtonEnabled(true);
    search->setPlaceholderText(QStringLiteral("z.B. Dateiname, Programmmodul, Kommentar"));
    search->setFocus(Qt::OtherFocusReason);
    // Enabling the clear button is what creates this child, so the search for it must come after
    // that call. If none is found, the icon is left alone.
    if (auto* clearButton = search->findChild<QToolButton*>())
        clearButton->setIcon(
            QIcon(*hubPixmapManager()->pixmap(QStringLiteral("sc_filter_zuruecksetzen_lineedit"), true)));

    m_searchDelayTimer.setSingleShot(true);
    // Typing does not filter directly: textChanged starts the timer, and its timeout applies the
    // text.
    connect(&m_searchDelayTimer, &QTimer::timeout, this, &FinoraCenterSearchBar::updateSearchTextFilter);
    connect(search, &QLineEdit::textChanged, this, &FinoraCenterSearchBar::onSearchTextEdited);
    connect(m_ui->m_filterTaxFilesComboBox, &QComboBox::currentTextChanged, this,
        &FinoraCenterSearchBar::onTaxFileFilterChanged);
    connect(m_ui->m_buttonResetFilter, &QAbstractButton::clicked, this, &FinoraCenterSearchBar::onResetSearchFilter,
        Qt::UniqueConnection);

    m_ui->m_taxFilesFilteredWidget->show();
    m_ui->m_buttonResetFilter->hide();

    QComboBox* sort = m_ui->m_sortTaxFilesComboBox;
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
    // The number stored with each entry, not its position, links the box to the model and the
    // setting. An order missing from this list could be neither restored nor reached by a column
    // click, as both look it up with findData().
    for (const auto& [text, type] : entries)
        sort->addItem(QString::fromUtf16(text), int(type));
    // Connected only now, so that choosing the stored order below applies it once.
    sort->setCurrentIndex(-1);
    connect(sort, &QComboBox::currentTextChanged, this, &FinoraCenterSearchBar::onTaxFileSortChanged);
    // The box must have no selection at this point. Were entry 0 already current, selecting it
    // below would emit nothing, and the model would not be given the order.
    const long stored = cConfiguration::instance().getLong(startCenterSection(), sortKey(), 1);
    const int index = sort->findData(int(stored), Qt::UserRole, Qt::MatchExactly);
    // findData() returns -1 for a number without an entry, which becomes entry 0, the newest
    // change first. A stored FileTypeDesc is found at index 5 and selected as it is.
    sort->setCurrentIndex(index > 0 ? index : 0);
}

// Lets a click on a column's caption or arrow label sort by that column. If setupSearchAndSort()
// has run before, the arrow drawn at the end shows the restored order.
void FinoraCenterSearchBar::setupColumnHeaderClicks()
{
    // The slots are passed as text by SLOT(), so the compiler does not notice when a name here no
    // longer matches its method.
    const std::tuple<QLabel*, QLabel*, const char*> columns[] = {
        { m_ui->m_nameLabel, m_ui->m_nameSortIndicatorLabel, SLOT(onSortNameColumnClicked()) },
        { m_ui->m_fileTypeLabel, m_ui->m_fileTypeSortIndicatorLabel, SLOT(onSortFileTypeColumnClicked()) },
        { m_ui->m_lastModifiedDateLabel, m_ui->m_lastModifiedDateSortIndicatorLabel,
            SLOT(onSortModifiedDateColumnClicked()) },
        { m_ui->m_sendStateLabel, m_ui->m_sendStateSortIndicatorLabel, SLOT(onSortSendStateColumnClicked()) },
    };
    for (const auto& [caption, indicator, slot] : columns)
        connectClicked(this, slot, caption, { caption, indicator }, this);
    // Without the picture the label keeps its own size.
    const QSize actionsSize = hubPixmapManager()->pixmapSize(QStringLiteral("sc_openTaxfileOverview"), true);
    if (actionsSize.isValid())
        m_ui->m_actionsLabel->setFixedSize(actionsSize);
    m_ui->m_actionsLabel->setContentsMargins(0, 0, 0, 0);
    updateColumnSortIndicator();
}

// The text itself is not needed, as updateSearchTextFilter() reads the field again. Starting a
// running timer begins its 100 ms anew, so a second change after 40 ms moves the filter run to 140
// ms after the first.
void FinoraCenterSearchBar::onSearchTextEdited(const QString& searchText)
{
    Q_UNUSED(searchText)
    m_searchDelayTimer.start(searchDelayMs);
}

// Hands the field's text to the model once typing has paused. The signal comes last, so receivers
// find the search text set and the reset button already shown or hidden.
void FinoraCenterSearchBar::updateSearchTextFilter()
{
    const QString text = m_ui->m_searchTaxFilesLineEdit->text();
    m_taxFilesFilterModel->setSearchText(text);
    m_ui->m_buttonResetFilter->setVisible(!text.isEmpty());
    Q_EMIT searchTextApplied();
}

// Needs no call to the model: clearing a non-empty field emits textChanged, and the delayed update
// then removes the search text and hides the button. The chosen mode stays as it is.
void FinoraCenterSearchBar::onResetSearchFilter()
{
    m_ui->m_searchTaxFilesLineEdit->clear();
}

// Looks up the chosen entry by its displayed name, so the texts in the filter box must match the
// names known to the mode infos. A result lacking mode or suffix leads to an empty mode list.
void FinoraCenterSearchBar::onTaxFileFilterChanged(const QString& filterName)
{
    const ModeInfo modeInfo = m_modeInfos ? m_modeInfos->modeInfoByName(filterName) : ModeInfo();
    if (!modeInfo.mode.isEmpty() && !modeInfo.suffix.isEmpty())
        m_taxFilesFilterModel->setModeFilter({ modeInfo.mode });
    else
        m_taxFilesFilterModel->setModeFilter({});
    // Applies the selected order again after the filter change. This also saves the order once
    // more, with the same value.
    onTaxFileSortChanged();
}

// The one place where a new order takes effect. It saves the order, sorts the model and moves the
// arrow, whether the change came from the box, a column click or the restored setting.
void FinoraCenterSearchBar::onTaxFileSortChanged()
{
    const QComboBox* sort = m_ui->m_sortTaxFilesComboBox;
    // With no selection there is no order to apply; going on would save the 0 that toInt() returns
    // for missing data.
    if (sort->currentIndex() < 0)
        return;
    const int type = sort->currentData(Qt::UserRole).toInt();
    cConfiguration::instance().setLong(startCenterSection(), sortKey(), type);
    m_taxFilesFilterModel->setSortType(type);
    updateColumnSortIndicator();
}

// Compares with the model's current order: if that is the column's default, the opposite is
// wanted, otherwise the default. With FileTypeAsc active, a click on the module column gives
// FileTypeDesc; coming from another column, it gives FileTypeAsc.
void FinoraCenterSearchBar::toggleSortDirection(
    TaxFilesFilterModel::SortType defaultSortType, TaxFilesFilterModel::SortType toggledSortType)
{
    const int wanted = m_taxFilesFilterModel->sortType() == defaultSortType ? toggledSortType : defaultSortType;
    const int index = m_ui->m_sortTaxFilesComboBox->findData(wanted, Qt::UserRole, Qt::MatchExactly);
    // The box's signal applies the order; choosing the current entry changes nothing.
    if (index >= 0)
        m_ui->m_sortTaxFilesComboBox->setCurrentIndex(index);
}

void FinoraCenterSearchBar::onSortNameColumnClicked()
{
    toggleSortDirection(TaxFilesFilterModel::NameAsc, TaxFilesFilterModel::NameDesc);
}

void FinoraCenterSearchBar::onSortFileTypeColumnClicked()
{
    toggleSortDirection(TaxFilesFilterModel::FileTypeAsc, TaxFilesFilterModel::FileTypeDesc);
}

void FinoraCenterSearchBar::onSortModifiedDateColumnClicked()
{
    toggleSortDirection(TaxFilesFilterModel::ModifiedDateDesc, TaxFilesFilterModel::ModifiedDateAsc);
}

// As with the modification date, the first click puts the newest on top, so the descending order
// is passed as the default.
void FinoraCenterSearchBar::onSortSendStateColumnClicked()
{
    toggleSortDirection(TaxFilesFilterModel::SendStateDesc, TaxFilesFilterModel::SendStateAsc);
}

// Draws the arrow from the box's current entry, so the box must be changed before this is called.
// For SendStateDesc the send-state column gets the up arrow and the other three stay blank.
void FinoraCenterSearchBar::updateColumnSortIndicator()
{
    const QPixmap up = *hubPixmapManager()->pixmap(upArrowName(), true);
    const QPixmap down = *hubPixmapManager()->pixmap(downArrowName(), true);
    // Every indicator keeps the same width, so the captions stay where they are.
    const int width = std::max(up.width(), down.width());
    QLabel* const indicators[] = { m_ui->m_nameSortIndicatorLabel, m_ui->m_fileTypeSortIndicatorLabel,
        m_ui->m_lastModifiedDateSortIndicatorLabel, m_ui->m_sendStateSortIndicatorLabel };
    // Blanking each label before the switch removes the arrow of the column sorted by before.
    for (QLabel* indicator : indicators) {
        indicator->setPixmap(QPixmap());
        indicator->setFixedWidth(width);
    }
    switch (m_ui->m_sortTaxFilesComboBox->currentData(Qt::UserRole).toInt()) {
    case TaxFilesFilterModel::NameAsc:
        m_ui->m_nameSortIndicatorLabel->setPixmap(up);
        break;
    case TaxFilesFilterModel::NameDesc:
        m_ui->m_nameSortIndicatorLabel->setPixmap(down);
        break;
    case TaxFilesFilterModel::FileTypeAsc:
        m_ui->m_fileTypeSortIndicatorLabel->setPixmap(up);
        break;
    case TaxFilesFilterModel::FileTypeDesc:
        m_ui->m_fileTypeSortIndicatorLabel->setPixmap(down);
        break;
    // Up means the column's default direction, not ascending values: here it marks the descending
    // date order. Keep these pairs in step with the defaults passed to toggleSortDirection().
    case TaxFilesFilterModel::ModifiedDateDesc:
        m_ui->m_lastModifiedDateSortIndicatorLabel->setPixmap(up);
        break;
    case TaxFilesFilterModel::ModifiedDateAsc:
        m_ui->m_lastModifiedDateSortIndicatorLabel->setPixmap(down);
        break;
    case TaxFilesFilterModel::SendStateDesc:
        m_ui->m_sendStateSortIndicatorLabel->setPixmap(up);
        break;
    case TaxFilesFilterModel::SendStateAsc:
        m_ui->m_sendStateSortIndicatorLabel->setPixmap(down);
        break;
    default:
        break;
    }
}
