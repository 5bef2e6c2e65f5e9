/*
 * Adds a preview pane to the file dialog and fills it asynchronously. A new selection stores the
 * encoded path and asks the scan thread for a summary; the answer returns through the relay window
 * and is shown only if its path still equals the stored one. That comparison is what keeps late
 * answers out, and clearing the path on a folder change makes them fail it. The worker knows the
 * relay from the end of construction until the destructor stops it.
 */
#include "vistafoliowithpreview.h"

#include "foliotext.h"
#include "scanfilethread.h"
#include "threaddispatchwnd.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A hidden control is disabled as well, since only the Enabled state enables; Disabled leaves it
// visible but grey.
void setControlState(QWidget* control, int state)
{
    control->setHidden(state == VistaFolioWithPreview::Hidden);
    control->setEnabled(state == VistaFolioWithPreview::Enabled);
}

// Ownership passes on through the layouts: the group becomes the parent of content, and the widget
// that carries layout becomes the parent of the group.
QGroupBox* addGroup(QVBoxLayout* layout, const QString& title, const QString& objectName, QLabel* content)
{
    auto* group = new QGroupBox(title);
    group->setObjectName(objectName);
    auto* groupLayout = new QVBoxLayout(group);
    content->setWordWrap(true);
    content->setTextInteractionFlags(Qt::TextSelectableByMouse);
    groupLayout->addWidget(content);
    layout->addWidget(group);
    return group;
}

} // namespace

VistaFolioWithPreview::VistaFolioWithPreview(QWidget* parent, bool open, const std::string& filter,
    const std::string& initialDir, const std::string& fileName, const std::string& defaultExt, const std::string& title,
    IYRNDataFileInfo* dataFileInfo)
    : ModernFolio(parent, open, filter, initialDir, fileName, defaultExt, title, false)
    , CommonExtension(dataFileInfo)
    , m_typeLabel(new QLabel(QStringLiteral("  ")))
    , m_personLabel(new QLabel(QStringLiteral("  ")))
    , m_stateLabel(new QLabel(QStringLiteral("erfolgt")))
    , m_moreButton(new QPushButton(QStringLiteral("Mehr...")))
    , m_relayWindow(std::make_unique<ThreadDispatchWnd>(this))
{
    auto* pane = new QWidget(this);
    pane->setObjectName(QStringLiteral("previewPane"));
    auto* paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    m_typeLabel->setObjectName(QStringLiteral("typeLabel"));
    m_personLabel->setObjectName(QStringLiteral("personLabel"));
    m_stateLabel->setObjectName(QStringLiteral("stateLabel"));
    m_typeGroup = addGroup(paneLayout, QStringLiteral("Dateityp:"), QStringLiteral("typeGroup"), m_typeLabel);
    m_personGroup = addGroup(paneLayout, QStringLiteral(" "), QStringLiteral("personGroup"), m_personLabel);
    m_stateGroup = addGroup(paneLayout, QStringLiteral(" "), QStringLiteral("stateGroup"), m_stateLabel);
    m_moreButton->setObjectName(QStringLiteral("moreButton"));
    m_moreButton->setAutoDefault(false);
    paneLayout->addWidget(m_moreButton);
    paneLayout->addStretch();
    pane->setMinimumWidth(220);
    // A grid takes the pane as a new last column across all rows: with 4 rows and 3 columns it
    // lands at row 0, column 3, and spans 4 rows.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(pane, 0, grid->columnCount(), grid->rowCount(), 1);
    else if (layout())
        layout()->addWidget(pane);

    connect(m_moreButton, &QPushButton::clicked, this, &VistaFolioWithPreview::onMoreClicked);
    // Choosing a file in the list, typing its name and selectFile all end in the name field.
    if (auto* nameEdit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        connect(nameEdit, &QLineEdit::textChanged, this, &VistaFolioWithPreview::onSelectionChange);
    } else {
        // Fallback without a name field: this signal carries the path itself, so it needs no
        // detour through selectedFiles.
        connect(this, &QFileDialog::currentChanged, this, &VistaFolioWithPreview::onFileNameChange);
    }
    connect(this, &QFileDialog::directoryEntered, this, &VistaFolioWithPreview::onFolderChange);

    // The relay has no QObject parent, so the unique_ptr is its only owner and the worker just
    // gets a plain pointer to it.
    scanFileThread()->setNotifyWindow(m_relayWindow.get());
    updatePreviewControls(nullptr);
}

VistaFolioWithPreview::~VistaFolioWithPreview()
{
    // The worker must be done with the relay window before that goes.
    stopScanFileThread();
}

void VistaFolioWithPreview::setKindLabels(int kind)
{
    switch (kind) {
    case DataFileTaxCase:
        m_personGroup->setTitle(QStringLiteral("Steuerzahler:"));
        m_stateGroup->setTitle(QStringLiteral("Elsterversand:"));
        break;
    case DataFileUtilityCostStatement:
        m_personGroup->setTitle(QStringLiteral("Vermieter:"));
        m_stateGroup->setTitle(QStringLiteral("Zeitraum:"));
        break;
    case DataFileEstatePlan:
        m_personGroup->setTitle(QStringLiteral("Erblasser:"));
        break;
    default:
        break;
    }
}

void VistaFolioWithPreview::onFileInfoReady(std::unique_ptr<DataFileSummary> record)
{
    if (!record)
        return;
    try {
        // If the user moves from a file A to a file B before the answer for A arrives, the paths
        // differ and A's record is dropped.
        if (record->path == m_currentPath)
            updatePreviewControls(record.get());
    } catch (...) {
        // Only building the texts can throw (out of memory). The preview then stays as it was: an
        // exception must not leave this slot into Qt's event loop, and the dialog works without it.
    }
}

// Starts from the values of an empty pane and lets the record override them, so that a reset and a
// new record take the same way to the widgets.
void VistaFolioWithPreview::updatePreviewControls(const DataFileSummary* record)
{
    const bool readByDataManager = record && record->status == DataFileSummary::ReadByDataManager;
    setControlState(m_moreButton, readByDataManager ? Enabled : Disabled);

    std::string typeText;
    std::string personText;
    std::string stateText = "erfolgt";
    int personState = Hidden;
    int stateState = Hidden;
    if (record) {
        // The type text is shown for any record; person and state need one that the data manager
        // has read.
        typeText = record->typeText;
        if (readByDataManager) {
            personState = Enabled;
            personText = record->person;
            // A count of 0 hides the state group; a utility cost statement shows it regardless,
            // because it holds the period there.
            stateState = record->elsterCount > 0 ? Enabled : Hidden;
            setKindLabels(record->kind);
            if (record->kind == DataFileUtilityCostStatement) {
                // Start "01.01." and end "31.12." give "01.01. bis 31.12."; with an empty start
                // the text stays empty and the end is left out.
                stateText = record->periodStart;
                if (!record->periodStart.empty())
                    stateText += " bis " + record->periodEnd;
                stateState = Enabled;
            }
        }
    }
    m_typeLabel->setText(FolioText::forDisplay(typeText));
    // Group and label are set together: a label hidden on its own account would stay hidden when
    // its group is shown again.
    setControlState(m_personGroup, personState);
    setControlState(m_personLabel, personState);
    m_personLabel->setText(FolioText::forDisplay(personText));
    setControlState(m_stateGroup, stateState);
    setControlState(m_stateLabel, stateState);
    m_stateLabel->setText(FolioText::forDisplay(stateText));
}

void VistaFolioWithPreview::onFileNameChange(const QString& path)
{
    if (path.isEmpty())
        return;
    if (QFileInfo(path).isDir()) {
        // A folder has no preview: nothing of the file before stays, and its late answer is dropped.
        onFolderChange();
        return;
    }
    m_currentPath = FolioText::encode(path);
    // Only a summary read by the data manager turns the button on again, so it stays off while the
    // answer is pending.
    setControlState(m_moreButton, Disabled);
    // The relay passes on only events with this tag.
    scanFileThread()->requestScan(m_currentPath.c_str(), ThreadDispatchWnd::previewTag);
}

void VistaFolioWithPreview::onSelectionChange()
{
    // With nothing selected, value(0) gives an empty string instead of failing, and
    // onFileNameChange ignores that.
    onFileNameChange(selectedFiles().value(0));
}

void VistaFolioWithPreview::onFolderChange()
{
    m_currentPath.clear();
    updatePreviewControls(nullptr);
}

void VistaFolioWithPreview::onMoreClicked()
{
    showFileDetails(m_currentPath, windowTitle(), this);
}

// The base check comes first, so the user is not asked about overwriting a name that is refused
// anyway.
bool VistaFolioWithPreview::fileNameOk(const QString& path)
{
    if (!ModernFolio::fileNameOk(path))
        return false;
    if (acceptMode() == QFileDialog::AcceptOpen)
        return true;
    const QFileInfo file(path);
    if (!file.exists())
        return true;
    return confirmOverwrite(FolioText::encode(file.absoluteFilePath()), windowTitle(), this);
}
