/*
 * Shows a sorted list of names with a tick box per row and hands back the documents of the ticked
 * rows. The constructor builds the form, puts a checkbox proxy between the given model and the
 * table, and then ticks the preselected documents. The table's selection is the one store of the
 * ticks: clicks change it through the proxy, and accept reads it into m_documents. Until then
 * m_documents holds the preselected documents, which is what a cancelled run returns.
 */
#include "selectdocumentsdialog.h"

#include "bmsettingsdialog.h"
#include "bmstyle.h"
#include "dcdocviewmodel.h"
#include "hoverbutton.h"
#include "rowselection.h"
#include "tableproxyrowselectioncheckbox.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>

namespace {

QFrame* horizontalLine(const QString& objectName, QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setObjectName(objectName);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

HoverButton* lowerButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* button = new HoverButton(text, parent);
    button->setObjectName(objectName);
    QSizePolicy policy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    // The spacers beside the buttons have no stretch factor, so this one lets the two buttons
    // share the spare width of the row equally.
    policy.setHorizontalStretch(100);
    button->setSizePolicy(policy);
    button->setAutoDefault(false);
    return button;
}

} // namespace

SelectDocumentsDialog::SelectDocumentsDialog(BelegManager* manager, DcDocViewModel* model,
    const QList<DcDocument*>& preselected, const QString& title, const QList<int>& settingsPages, QWidget* parent)
    : BMDialog(parent, true, true)
    , m_manager(manager)
    , m_documents(preselected)
    , m_settingsPages(settingsPages)
{
    // Comes first, because everything below works on the widgets it creates.
    buildForm();
    setStyleSheet(BMStyle::styleSheetFor(QStringLiteral("SelectDocumentsDialog")));
    setWindowTitle(title + QStringLiteral(" auswählen"));
    m_filterField->hide();
    m_filterLine->hide();

    if (!m_settingsPages.isEmpty()) {
        m_editButton->setText(title + QStringLiteral(" verwalten"));
        BMStyle::styleButton(m_editButton, BMStyle::ButtonWhite, QStringLiteral("selectDoc_edit"));
        connect(m_editButton, &QAbstractButton::clicked, this, &SelectDocumentsDialog::edit);
    } else {
        m_editButton->hide();
        m_editLine->hide();
    }
    BMStyle::styleButton(m_cancelButton, BMStyle::ButtonWhite, QStringLiteral("selectDoc_cancel"));
    connect(m_cancelButton, &QAbstractButton::clicked, this, &SelectDocumentsDialog::reject);
    BMStyle::styleButton(m_saveButton, BMStyle::ButtonWhite, QStringLiteral("selectDoc_save"));
    connect(m_saveButton, &QAbstractButton::clicked, this, &SelectDocumentsDialog::accept);

    // The proxy belongs to the table.
    m_proxy = new TableProxyRowSelectionCheckbox(m_table);
    // The source model has to be in place before attachToView, which sets the resize mode of the
    // box column only when the header already has sections; the loop over the columns below needs
    // it too.
    m_proxy->setSourceModel(model);
    m_proxy->sort(DcDocViewModel::NameColumn, Qt::AscendingOrder);
    m_proxy->attachToView(m_table);
    for (int column = 0; column < m_proxy->columnCount(); ++column)
        m_table->setColumnHidden(
            column, column != DcDocViewModel::SelectColumn && column != DcDocViewModel::NameColumn);

    // The row is toggled before the selection is looked at, so Save follows the new state:
    // unticking the last row disables it again, and an empty choice cannot be saved with the
    // button.
    connect(m_table, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        tableItemActivated(index);
        m_saveButton->setEnabled(m_table->selectionModel() && m_table->selectionModel()->hasSelection());
    });
    // Possible only after attachToView, since the selection model comes into being when the table
    // gets its model. It emits no click, so Save is not enabled by it.
    selectRowsOfDocuments(preselected, m_table, false);
    m_saveButton->setEnabled(false);
    fitTableToNames();
}

SelectDocumentsDialog::~SelectDocumentsDialog() = default;

void SelectDocumentsDialog::buildForm()
{
    QWidget* content = contentWidget();
    content->setObjectName(QStringLiteral("SelectDocumentsDialog"));
    resize(271, 407);
    auto* grid = new QGridLayout(content);
    grid->setObjectName(QStringLiteral("gridLayout"));
    const QMargins margins = grid->contentsMargins();
    // Without side margins the separator lines, which span all three grid columns, reach both
    // edges of the content. The table and the buttons are in the middle column, kept off the edges
    // by the fixed 13 pixel spacers in columns 0 and 2.
    grid->setContentsMargins(0, margins.top(), 0, margins.bottom());

    m_filterField = new QLineEdit(content);
    m_filterField->setObjectName(QStringLiteral("lineEdit_filter"));
    m_filterField->setPlaceholderText(QStringLiteral("Suchen ..."));
    grid->addWidget(m_filterField, 0, 1);
    m_filterLine = horizontalLine(QStringLiteral("line_filter"), content);
    grid->addWidget(m_filterLine, 1, 0, 1, 3);

    grid->addItem(new QSpacerItem(13, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 2, 0);
    m_table = new QTableView(content);
    m_table->setObjectName(QStringLiteral("table_docList"));
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setShowGrid(false);
    m_table->horizontalHeader()->hide();
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setHighlightSections(false);
    m_table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid->addWidget(m_table, 2, 1);
    grid->addItem(new QSpacerItem(13, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 2, 2);
    grid->addWidget(horizontalLine(QStringLiteral("line_docList"), content), 3, 0, 1, 3);

    auto* editRow = new QHBoxLayout;
    editRow->setObjectName(QStringLiteral("hLayout_edit"));
    editRow->addItem(new QSpacerItem(80, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_editButton = new HoverButton(QStringLiteral("verwalten"), content);
    m_editButton->setObjectName(QStringLiteral("pushButton_edit"));
    editRow->addWidget(m_editButton);
    editRow->addItem(new QSpacerItem(80, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(editRow, 4, 1);
    m_editLine = horizontalLine(QStringLiteral("line_edit"), content);
    grid->addWidget(m_editLine, 5, 0, 1, 3);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setObjectName(QStringLiteral("hLayout_cancel_save"));
    buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_cancelButton = lowerButton(QStringLiteral("Abbrechen"), QStringLiteral("pushButton_cancel"), content);
    buttonRow->addWidget(m_cancelButton);
    buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_saveButton = lowerButton(QStringLiteral("Speichern"), QStringLiteral("pushButton_save"), content);
    buttonRow->addWidget(m_saveButton);
    buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(buttonRow, 6, 1);
}

void SelectDocumentsDialog::tableItemActivated(const QModelIndex& index)
{
    // A click on the box itself changes the selection through the proxy's setData; toggling here
    // as well would undo it at once.
    if (!index.isValid() || index.column() == DcDocViewModel::SelectColumn)
        return;
    // The index comes from the table, so its row is already a proxy row and needs no mapping to
    // the source model.
    m_proxy->setRowSelected(index.row(), !m_proxy->isRowSelected(index));
}

void SelectDocumentsDialog::accept()
{
    // Read before the base class closes the dialog, so that selectedDocuments is up to date as
    // soon as the caller regains control.
    m_documents = selectedRowDocuments(m_table);
    BMDialog::accept();
}

void SelectDocumentsDialog::reject()
{
    BMDialog::reject();
}

void SelectDocumentsDialog::edit()
{
    {
        // The inner block destroys the settings dialog before the list is sorted and measured
        // again.
        BMSettingsDialog settings(m_manager, this, m_settingsPages);
        settings.exec();
    }
    // The proxy does not sort by itself when entries change, so new or renamed ones get their
    // place only through this call. The width is then measured again, as the longest name may be
    // another one.
    m_proxy->sort(DcDocViewModel::NameColumn, Qt::AscendingOrder);
    fitTableToNames();
}

void SelectDocumentsDialog::fitTableToNames()
{
    // The names are shown whole ("Haushaltsnahe Dienstleistungen"): the list is at least as wide as
    // the box column, the longest name and the scroll bar, up to half the screen.
    m_table->ensurePolished();
    QHeaderView* header = m_table->horizontalHeader();
    header->resizeSections(QHeaderView::ResizeToContents);
    // With a box column of 25, a longest name of 200, a scroll bar of 15 and no frame, this gives
    // 240. The scroll bar is counted even while it is hidden, so that its appearing does not cover
    // the names.
    const int wanted = header->sectionSize(0) + header->sectionSize(2)
        + m_table->verticalScrollBar()->sizeHint().width() + 2 * m_table->frameWidth();
    // On a screen 1920 wide the limit is 960: a wanted width of 240 stays, one of 1100 becomes
    // 960. Without a screen the limit equals the wanted width and cuts nothing.
    const int limit = m_table->screen() ? m_table->screen()->availableGeometry().width() / 2 : wanted;
    m_table->setMinimumWidth(qMin(wanted, limit));
}
