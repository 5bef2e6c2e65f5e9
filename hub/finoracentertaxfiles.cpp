// The main window's work with the listed tax-case files: the data folder and its choice, renaming a file
// and the HTML overview of the listed files.
#include "finoracenter.h"

#include "cconfiguration.h"
#include "crossplatformapi.h"
#include "filefunctions.h"
#include "finoracenterform.h"
#include "newtaxfilenamedialog.h"
#include "stringfunctions.h"
#include "taxfile.h"
#include "taxfilemanager.h"
#include "taxfilerename.h"
#include "taxfilesettings.h"
#include "taxfilesmodel.h"
#include "taxfilesoverview.h"
#include "taxfilestoragesimplefolder.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QUrl>

namespace {

QString overviewTitle()
{
    return QStringLiteral("\u00dcbersicht der Steuerf\u00e4lle");
}

// Hands a local file or folder to the desktop's opener through the platform layer.
bool openLocalUrl(const QUrl& url)
{
    // The fully encoded form is plain ASCII, so it passes the 8-bit platform call unchanged.
    return CrossPlatformApi::openDocument(url.toString(QUrl::FullyEncoded).toLatin1().constData());
}

// The platform call takes 8-bit strings, so both texts are converted to Windows-1252 first. The
// converted temporaries live until the end of the full statement, which keeps their c_str()
// pointers valid while the call runs.
void platformMessage(QWidget* owner, const QString& text, const QString& caption, unsigned int style)
{
    CrossPlatformApi::messageBox(
        StringFunctions::toCp1252(text).c_str(), StringFunctions::toCp1252(caption).c_str(), style, owner);
}

// Shared by openDataDir and openFolder. The folder is shown with the platform's separators, so on
// Windows "C:/Tax" reads "C:\Tax".
QString folderNotOpenedText(const QString& folder)
{
    return QStringLiteral("Der Ordner \u00bb%1\u00ab konnte nicht ge\u00f6ffnet werden.")
        .arg(QDir::toNativeSeparators(folder));
}

QString directoryToolTip(bool recursive)
{
    QString text = QStringLiteral("Alle Steuerf\u00e4lle im ausgew\u00e4hlten Verzeichnis");
    if (recursive)
        text += QStringLiteral(" inkl. Unterverzeichnisse");
    return text;
}

} // namespace

// Returns true only after a different, accessible folder has been applied. Cancelling, choosing
// the current folder again, missing access and the key shortcut all return false and leave the
// data folder as it was.
bool FinoraCenter::changeDataDir()
{
    // Holding Ctrl and Shift turns this action into the overview export. It goes straight to
    // exportTaxFilesOverview, without the check for the directory manager that
    // onOpenTaxFilesOverviewClicked makes first.
    if (CrossPlatformApi::isKeyDown(CrossPlatformApi::keyControl)
        && CrossPlatformApi::isKeyDown(CrossPlatformApi::keyShift)) {
        exportTaxFilesOverview();
        return false;
    }
    const QString chosen = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Datenverzeichnis \u00e4ndern"), homeDataDir(), QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty())
        return false;
    // Comparing QDir objects instead of strings lets different spellings of one folder match, for
    // example "C:/Data" and "C:/Data/", so the storage is not set again for nothing.
    if (QDir(chosen) == QDir(homeDataDir()))
        return false;
    if (!CrossPlatformApi::isPathAccessible(StringFunctions::toCp1252(chosen).c_str())) {
        QMessageBox::information(this, QStringLiteral("Datenverzeichnis"),
            QStringLiteral("F\u00fcr das aktuelle Datenverzeichnis fehlen Berechtigungen.<br>"), QMessageBox::Ok);
        return false;
    }
    m_directoryStorage->setDirectory(chosen, true);
    // The stored path is absolute and has redundant parts removed: "C:/Data/../Tax" is kept as
    // "C:/Tax".
    setHomeDataDir(QDir::cleanPath(QDir(chosen).absolutePath()));
    updateDataDirLabel();
    return true;
}

void FinoraCenter::openDataDir()
{
    const QString folder = homeDataDir();
    // The opener is reached only for an existing directory. An empty setting, a folder that has
    // disappeared and a failed opener all end in the message below.
    if (!folder.isEmpty() && QFileInfo(folder).isDir() && openLocalUrl(QUrl::fromLocalFile(folder)))
        return;
    QMessageBox::critical(
        this, QStringLiteral("Steuerfallordner \u00f6ffnen"), folderNotOpenedText(folder), QMessageBox::Ok);
}

void FinoraCenter::openFolder(const QString& path)
{
    // absolutePath() drops the last path component, so "C:/Tax/case.dat" opens "C:/Tax". A folder
    // passed without a trailing slash would likewise open its parent.
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(folder).isDir() && openLocalUrl(QUrl::fromLocalFile(folder)))
        return;
    QMessageBox::critical(this, QStringLiteral("Ordner \u00f6ffnen"), folderNotOpenedText(folder), QMessageBox::Ok);
}

void FinoraCenter::onDataDirRecursiveCheckBoxStateChanged(int state)
{
    // A partially checked box counts as not recursive.
    const bool recursive = state == Qt::Checked;
    // When the storage already has this value, nothing is written or set, so bringing the check
    // box in line with the storage has no side effects. Without a storage the choice is not saved
    // either.
    if (!m_directoryStorage || recursive == m_directoryStorage->isRecursive())
        return;
    cConfiguration::instance().setLong(
        QStringLiteral("StartCenter"), QStringLiteral("StorageRecursive"), recursive ? 1 : 0);
    m_directoryStorage->setRecursive(recursive);
    ui->m_buttonStorageDirectory->setToolTip(directoryToolTip(recursive));
}

void FinoraCenter::renameTaxFile(const QString& taxFileId)
{
    if (!m_currentTaxFileManager)
        return;
    TaxFile* taxFile = m_currentTaxFileManager->taxFile(taxFileId);
    if (!taxFile)
        return;
    // The transaction stays open while the dialogs run, so a refresh requested through
    // refreshOrDefer waits until renaming is finished.
    beginRefreshTransaction();
    // The guard ends the transaction on every return below, which keeps begin and end balanced.
    // Put new early returns after this line.
    const auto endTransaction = qScopeGuard([this] { endRefreshTransaction(); });

    const auto refuseOpenFile = [this] {
        platformMessage(this,
            QStringLiteral("Der Steuerfall kann nicht umbenannt werden, da die Datei aktuell ge\u00f6ffnet ist."),
            QStringLiteral("Umbenennen nicht m\u00f6glich"), CrossPlatformApi::styleWarningOk);
    };
    if (taxFile->isOpenElsewhere()) {
        refuseOpenFile();
        return;
    }
    // Name and path are copied before the dialog opens, because the entry may be gone by the time
    // it closes; the old path is still needed for the error text then.
    const QString oldName = taxFile->displayName();
    const QString oldPath = taxFile->path(false);
    {
        NewTaxFileNameDialog dialog(this);
        dialog.setFileName(oldName, oldPath);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // Invalid characters are replaced before the comparison, so the name checked is the one
        // that would be used on disk. An empty or unchanged name ends the action without a
        // message.
        const QString newName = FileFunctions::replaceInvalidChars(dialog.fileName(), QLatin1Char('_'));
        if (newName.isEmpty() || newName == taxFile->name())
            return;

        // While the dialog was open the file may have left the list or been opened in the program.
        TaxFileRenameResult result;
        taxFile = m_currentTaxFileManager->taxFile(taxFileId);
        if (taxFile && taxFile->isOpenElsewhere()) {
            refuseOpenFile();
            return;
        }
        if (taxFile) {
            result = renameTaxFileOnDisk(taxFile, newName, m_modeInfos);
        } else {
            // A file that left the list is reported like a source missing on disk, so the message
            // code below handles both cases.
            result.status = TaxFileRenameResult::RenameSourceMissing;
            result.oldPath = oldPath;
        }
        if (result.status == TaxFileRenameResult::RenameOk) {
            // Where the window system does not activate the window again after the dialog, nothing else
            // would bring the list up to date; the open transaction runs this once afterwards.
            refreshOrDefer();
            return;
        }

        // The break markup makes the message box treat this text as HTML, hence the escaping of
        // the paths; an ampersand in a folder name would otherwise be read as markup. Any other
        // failure status shows just this first sentence.
        QString text = QStringLiteral("Der Steuerfall kann nicht umbenannt werden.");
        const QString namePart = QStringLiteral(" Ein Steuerfall mit dem Namen:<br>");
        if (result.status == TaxFileRenameResult::RenameSourceMissing)
            text += namePart + QLatin1Char('"') + QDir::toNativeSeparators(result.oldPath).toHtmlEscaped()
                + QLatin1Char('"') + QStringLiteral(" existiert nicht.");
        else if (result.status == TaxFileRenameResult::RenameTargetExists)
            text += namePart + QLatin1Char('"') + QDir::toNativeSeparators(result.newPath).toHtmlEscaped()
                + QLatin1Char('"') + QStringLiteral(" existiert bereits.");
        QMessageBox::critical(this, QStringLiteral("Umbenennen nicht m\u00f6glich"), text, QMessageBox::Ok);
    }
}

void FinoraCenter::onOpenTaxFilesOverviewClicked()
{
    // The export is offered only while the directory manager is the current one; with the recent
    // files shown, the user is asked to switch first.
    if (m_currentTaxFileManager == m_directoryTaxFileManager) {
        exportTaxFilesOverview();
        return;
    }
    QMessageBox::information(this, overviewTitle(),
        QStringLiteral("Wechseln Sie bitte zu \"Verzeichnis\", um eine vollst\u00e4ndige \u00dcbersicht exportieren zu "
                       "k\u00f6nnen."),
        QMessageBox::Ok);
}

void FinoraCenter::exportTaxFilesOverview()
{
    // A model that does not exist yet counts as zero rows and gives the same message as an empty
    // list.
    const int rows = m_taxFilesModel ? m_taxFilesModel->rowCount() : 0;
    if (rows == 0) {
        QMessageBox::information(this, overviewTitle(),
            QStringLiteral("Die aktuelle Ansicht enth\u00e4lt keine Steuerf\u00e4lle."), QMessageBox::Ok);
        return;
    }
    QList<QString> paths;
    paths.reserve(rows);
    for (int row = 0; row < rows; ++row)
        paths.append(m_taxFilesModel->index(row, 0).data(TaxFilesModel::FilePathRole).toString());

    const QComboBox* filter = ui->m_filterTaxFilesComboBox;
    // Index 0 and index -1, which means no selection, both give the caption for all tax types;
    // from index 1 on, the entry's own text is used.
    const QString caption = filter->currentIndex() <= 0 ? QStringLiteral("Alle Steuerarten") : filter->currentText();
    const TaxFilesOverview overview(homeDataDir(), paths, caption);
    // The overview must be written before it is opened, and a failed write stops here so that the
    // opener is not called.
    if (!overview.write(overview.filePath())) {
        QMessageBox::information(this, overviewTitle(),
            QStringLiteral("Die \u00dcbersicht der Steuerf\u00e4lle konnte nicht erstellt werden."), QMessageBox::Ok);
        return;
    }
    if (openLocalUrl(QUrl::fromLocalFile(overview.filePath())))
        return;
    // The file is there; only no program could show it. Saying it was not made would be wrong.
    QMessageBox::information(this, overviewTitle(),
        QStringLiteral("Die \u00dcbersicht der Steuerf\u00e4lle wurde gespeichert, konnte aber nicht ge\u00f6ffnet "
                       "werden.<br>Sie finden sie unter:<br>%1")
            .arg(QDir::toNativeSeparators(overview.filePath()).toHtmlEscaped()),
        QMessageBox::Ok);
}
