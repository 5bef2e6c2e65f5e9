/*
 * Asks for a new name for a tax-case file and accepts it only once it passes the checks; the
 * renaming itself is not done here. The caller hands in the present name and path with
 * setFileName(), which also records what the length checks need, and reads the result with
 * fileName(). The rename button leads through checkNameAndAccept() to validateName(), which
 * reports a problem itself and leaves the dialog open.
 */
#include "newtaxfilenamedialog.h"

#include "applicationcolorscheme.h"
#include "filefunctions.h"
#include "metricmanager.h"
#include "widgetstyling.h"

#include <QBoxLayout>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

namespace {

QString boxTitle()
{
    return QStringLiteral("Umbenennen");
}

// The longest name the rename writes: the companion's, the file's name followed by "_Backup".
qsizetype longestNameBytes(const QString& name, const QString& suffix)
{
    // "Fall" with the suffix "abc" becomes "Fall.abc_Backup", 15 bytes. The encoded form is
    // measured because a character can take more than one byte, as an umlaut does in UTF-8.
    return QFile::encodeName(name + QLatin1Char('.') + suffix + QStringLiteral("_Backup")).size();
}

} // namespace

NewTaxFileNameDialog::NewTaxFileNameDialog(QWidget* parent)
    : Dialog(parent, false, true)
{
    setObjectName(QStringLiteral("NewTaxFileNameDialog"));
    setWindowTitle(QStringLiteral("Steuerfall umbenennen"));
    // The order matters: applyColors() uses the widgets that setupUi() creates and sets their
    // fonts, and the size hint is right only after both.
    setupUi();
    applyColors();
    setFixedSize(sizeHint());
}

void NewTaxFileNameDialog::setupUi()
{
    auto* layout = new QVBoxLayout(contentWidget());
    layout->setContentsMargins(scaledLength(20), scaledLength(20), scaledLength(20), scaledLength(20));
    layout->addItem(new QSpacerItem(0, scaledLength(20), QSizePolicy::Minimum, QSizePolicy::Fixed));

    m_newFilenameLabel = new QLabel(QStringLiteral("Dateiname"), contentWidget());
    m_newFilenameLabel->setObjectName(QStringLiteral("m_newFilenameLabel"));
    layout->addWidget(m_newFilenameLabel);

    m_newFilenameLineEdit = new QLineEdit(contentWidget());
    m_newFilenameLineEdit->setObjectName(QStringLiteral("m_newFilenameLineEdit"));
    m_newFilenameLineEdit->setMinimumWidth(scaledLength(400));
    layout->addWidget(m_newFilenameLineEdit);

    // The first spacer takes up spare height; the second keeps a fixed gap above the buttons.
    layout->addItem(new QSpacerItem(scaledLength(20), scaledLength(20), QSizePolicy::Minimum, QSizePolicy::Expanding));
    layout->addItem(new QSpacerItem(scaledLength(20), 2 * scaledLength(20), QSizePolicy::Minimum, QSizePolicy::Fixed));

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(scaledLength(20));
    // Takes the spare width and so pushes both buttons to the right.
    buttons->addItem(new QSpacerItem(1, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_cancelButton = new QPushButton(QStringLiteral("Abbrechen"), contentWidget());
    m_cancelButton->setObjectName(QStringLiteral("m_cancelButton"));
    // A push button in a dialog is otherwise an auto-default one and would take over the Enter key
    // when focused; this way Enter keeps meaning the rename button.
    m_cancelButton->setAutoDefault(false);
    m_cancelButton->setDefault(false);
    buttons->addWidget(m_cancelButton);
    m_renameButton = new QPushButton(QStringLiteral("Umbenennen"), contentWidget());
    m_renameButton->setObjectName(QStringLiteral("m_renameButton"));
    m_renameButton->setDefault(true);
    buttons->addWidget(m_renameButton);
    layout->addLayout(buttons);
    // The style sheets leave a push button no padding: without a size of their own the two buttons are
    // as small as their text.
    for (QPushButton* button : { m_cancelButton, m_renameButton })
        button->setMinimumSize(scaledLength(110), scaledLength(32));
}

// Also connects the buttons, so it may run only once: a second call would connect them again, and
// one click would check the name twice.
void NewTaxFileNameDialog::applyColors()
{
    ApplicationColorScheme* colors = ApplicationColorScheme::instance();
    const QColor background = colors->color(QStringLiteral("Default-bkg"));
    const QColor text = colors->color(QStringLiteral("Default-txt"));
    // The casts give the list's elements one common type, which the loop over a braced list needs.
    for (QWidget* widget : { static_cast<QWidget*>(this), static_cast<QWidget*>(m_newFilenameLabel),
             static_cast<QWidget*>(m_newFilenameLineEdit) })
        ApplicationColorScheme::setBackgroundColor(widget, background);
    ApplicationColorScheme::setForegroundColor(m_newFilenameLabel, text);
    ApplicationColorScheme::setForegroundColor(m_newFilenameLineEdit, text);
    applyScaledFont(m_newFilenameLabel);
    applyScaledFont(m_newFilenameLineEdit);

    connect(m_renameButton, &QPushButton::clicked, this, &NewTaxFileNameDialog::checkNameAndAccept);
    connect(m_cancelButton, &QPushButton::clicked, this, &NewTaxFileNameDialog::reject);
}

void NewTaxFileNameDialog::setFileName(const QString& name, const QString& fullPath)
{
    m_newFilenameLineEdit->setText(name);
    // The length of all that surrounds the name in the path. "/d/Fall.abc" has 11 characters and
    // "Fall" 4, so 7 remain for folder and suffix. This holds only if the name is passed without
    // its suffix and is part of the path.
    m_pathRestLength = int(fullPath.size() - name.size());
    m_suffix = QFileInfo(fullPath).suffix();
}

QString NewTaxFileNameDialog::fileName() const
{
    return m_newFilenameLineEdit->text();
}

bool NewTaxFileNameDialog::validateName()
{
    const QString name = m_newFilenameLineEdit->text();
    if (name.isEmpty()) {
        QMessageBox::critical(
            this, boxTitle(), QStringLiteral("Bitte geben Sie einen Dateinamen an."), QMessageBox::Ok);
        return false;
    }
    // Two limits apply: the whole path is counted in characters, the longest file name in encoded
    // bytes. With a rest of 7, a new name of 10 characters makes a path of 17.
    if (name.size() + m_pathRestLength > maximumPathLength || longestNameBytes(name, m_suffix) > maximumNameBytes) {
        QMessageBox::critical(this, boxTitle(), QStringLiteral("Der Dateinamen ist zu lang."), QMessageBox::Ok);
        return false;
    }
    if (!FileFunctions::indexOfInvalidChar(name)) {
        const QMessageBox::StandardButton answer = QMessageBox::question(this, boxTitle(),
            QStringLiteral("Der Dateiname ist ung\u00fcltig.\nSollen die ung\u00fcltigen Zeichen automatisch ersetzt "
                           "werden?\n(Es wird noch nicht umbenannt, Sie k\u00f6nnen den Namen vorher noch pr\u00fcfen)"
                           "\n\n"),
            QMessageBox::Yes | QMessageBox::No);
        // The result is false even after Yes: the replaced name only goes into the field, and the
        // next click checks it from the start.
        if (answer == QMessageBox::Yes)
            m_newFilenameLineEdit->setText(FileFunctions::replaceInvalidChars(name, QLatin1Char('_')));
        return false;
    }
    return true;
}

void NewTaxFileNameDialog::checkNameAndAccept()
{
    if (validateName()) {
        accept();
        return;
    }
    // The dialog stays open with the text as it is, and the user can go on typing.
    m_newFilenameLineEdit->setFocus(Qt::OtherFocusReason);
}

void NewTaxFileNameDialog::showEvent(QShowEvent* event)
{
    // The base class handles the event first. Selecting the whole name then lets the first key
    // typed replace it; this happens at each showing, so setFileName() belongs before it.
    Dialog::showEvent(event);
    m_newFilenameLineEdit->setFocus();
    m_newFilenameLineEdit->selectAll();
}
