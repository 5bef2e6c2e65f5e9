/*
 * Builds a dialog with a message, a picture, two buttons and a check box bound to one
 * configuration value. The constructor reads the value and the destructor writes it back, so the
 * choice is stored whichever button closes the dialog. The enabled state of the check box links
 * the two: when the box is not to be shown it is also disabled, and the configuration is then
 * neither read nor written.
 */
#include "proceedupdatedlg.h"

#include "cconfiguration.h"
#include "metricmanager.h"
#include "pixmapmanager.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString& startSection()
{
    static const QString section = QStringLiteral("Start");
    return section;
}

const QString& checkKey()
{
    static const QString key = QStringLiteral("VersionCheckEvery");
    return key;
}

} // namespace

ProceedUpdateDlg::ProceedUpdateDlg(QWidget* parent, const QString& message, bool showCheckBox)
    : Dialog(parent, true, true)
{
    setWindowTitle(QStringLiteral("Online Update"));
    auto* layout = new QVBoxLayout(contentWidget());
    layout->setContentsMargins(scaledLength(8), scaledLength(8), scaledLength(8), scaledLength(8));

    auto* messageRow = new QHBoxLayout;
    auto* messageLabel = new QLabel(message, contentWidget());
    messageRow->addWidget(messageLabel);
    messageRow->addSpacerItem(new QSpacerItem(scaledLength(20), 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* pictureLabel = new QLabel(contentWidget());
    // Without a pixmap manager the label stays empty but keeps its place in the row.
    if (PixmapManager* pixmaps = PixmapManager::instance(0))
        pictureLabel->setPixmap(*pixmaps->pixmap(QStringLiteral("hilfe_skyhop"), true));
    messageRow->addWidget(pictureLabel);
    layout->addLayout(messageRow);
    layout->addSpacerItem(new QSpacerItem(0, scaledLength(24)));

    auto* buttons = new QHBoxLayout;
    auto* cancelButton = new QPushButton(QStringLiteral("&Abbrechen"), contentWidget());
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setFixedWidth(scaledLength(90));
    // Leaves the Enter key to the proceed button, even while the cancel button has the focus.
    cancelButton->setAutoDefault(false);
    auto* proceedButton = new QPushButton(QStringLiteral("&Weiter"), contentWidget());
    proceedButton->setObjectName(QStringLiteral("proceedButton"));
    proceedButton->setFixedWidth(scaledLength(90));
    proceedButton->setDefault(true);
    buttons->addWidget(cancelButton);
    buttons->addSpacing(scaledLength(4));
    buttons->addWidget(proceedButton);
    layout->addLayout(buttons);
    connect(proceedButton, &QPushButton::clicked, this, &ProceedUpdateDlg::accept);
    connect(cancelButton, &QPushButton::clicked, this, &ProceedUpdateDlg::reject);

    m_checkBox = new QCheckBox(QStringLiteral("Automatische Versionsprüfung bei Programmstart"), contentWidget());
    layout->addWidget(m_checkBox);
    if (!showCheckBox) {
        m_checkBox->hide();
        m_checkBox->setEnabled(false);
        return;
    }
    // A positive number counts as on, and the default 0 as off. The destructor stores only 1 or 0,
    // so a stored 5 becomes 1 if the box stays ticked.
    m_checkBox->setChecked(cConfiguration::instance().getLong(startSection(), checkKey(), 0) > 0);
}

ProceedUpdateDlg::~ProceedUpdateDlg()
{
    // The check box still exists here: child widgets are deleted by the QWidget destructor, which
    // runs after this body.
    if (m_checkBox && m_checkBox->isEnabled())
        cConfiguration::instance().setLong(startSection(), checkKey(), m_checkBox->isChecked() ? 1 : 0);
}
