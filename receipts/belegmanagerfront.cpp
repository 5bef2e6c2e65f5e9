#include "belegmanagerfront.h"

#include "belegmanager.h"
#include "bmmainwindow.h"
#include "bmmessage.h"
#include "bmsettingsdialog.h"
#include "bmstyle.h"
#include "crossplatformapi.h"
#include "pdf.h"
#include "storagemanagersqlite.h"
#include "stringfunctions.h"
#include "stylesheetmanager.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

QString inaccessibleDataDirText(const QString& path)
{
    return QStringLiteral("Für das Datenverzeichnis \"%1\" fehlen Berechtigungen: es kann nicht gelesen werden.")
        .arg(QDir::toNativeSeparators(path).toHtmlEscaped());
}

// A folder the user chose (not the default one) that holds no receipt database is often the empty
// mount point of a drive that is not plugged in: a new database there would look like the receipts
// were gone. The user decides; false when the user declined.
bool confirmNewDatabase(BmSettings* settings)
{
    if (!BmSettings::toBool(settings->value(BmSettings::UserDefDataDir, true)))
        return true;
    const QString folder = settings->dataDir();
    if (folder.isEmpty() || settings->dataDirStatus(QString()) != BmSettings::DataDirUsable)
        return true;
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (absolute == QDir::cleanPath(QFileInfo(BmSettings::defaultDataDir()).absoluteFilePath()))
        return true;
    if (QFileInfo::exists(QDir(absolute).filePath(QStringLiteral("BelegManager.db4"))))
        return true;
    const QString text
        = QStringLiteral("Im Datenverzeichnis \"%1\" gibt es keine Belegdatenbank. Vielleicht liegt es auf einem "
                         "Laufwerk, das gerade nicht angeschlossen ist (z.B. externe Festplatte).<br><br>Soll dort "
                         "eine neue, leere Belegdatenbank angelegt werden? Mit \"Nein\" können Sie ein anderes "
                         "Datenverzeichnis auswählen.")
              .arg(QDir::toNativeSeparators(absolute).toHtmlEscaped());
    return BMMessage::show(nullptr, QStringLiteral("Keine Belegdatenbank"), text, BMMessage::QuestionYesNoNoDefault)
        == BMMessage::Yes;
}

} // namespace

BelegManagerFront::BelegManagerFront() = default;

BelegManagerFront::~BelegManagerFront()
{
    delete m_core;
    m_core = nullptr;
    delete m_window;
    m_window = nullptr;
}

bool BelegManagerFront::init(const QString& overrideDataDir)
{
    auto core = std::make_unique<BelegManager>();
    // The receipt manager's sheets are registered by name (BMStyle); a folder the hub chose for its own
    // sheets stays.
    if (StylesheetManager::instance()->stylesheetPath().isEmpty())
        StylesheetManager::instance()->setStylesheetPath(QStringLiteral(":/css"));
    BmSettings* settings = core->settings();
    // A folder the user chose that is not there (a drive not plugged in) is not made: a new database
    // on the internal disk would look like the receipts were gone. The user is told and may choose
    // another folder.
    QString errorText;
    if (BmSettings::toBool(settings->value(BmSettings::UserDefDataDir, true))) {
        const int status = settings->dataDirStatus(QString());
        if (status == BmSettings::DataDirNotChosen) {
            const QString directory = BmSettings::defaultDataDir();
            if (QDir().mkpath(directory))
                settings->setDataDir(directory);
            else
                BMMessage::show(nullptr, QStringLiteral("Init Fehler"),
                    QStringLiteral("Konnte das Standardverzeichnis nicht anlegen"), BMMessage::Critical);
        } else if (status == BmSettings::DataDirMissing) {
            errorText = BmSettings::dataDirStatusText(status);
        }
    } else {
        if (overrideDataDir.isEmpty()) {
            BMMessage::show(nullptr, QStringLiteral("Init Fehler"), QStringLiteral("Kein Override Datadir angegeben"),
                BMMessage::Critical);
            return false;
        }
        settings->setOverrideDataDir(overrideDataDir);
    }
    QString path = settings->dataDir();
    if (path.isEmpty())
        path = BmSettings::defaultDataDir();
    // A folder the user may not read is reported like a database that cannot be opened, so that
    // another one can be chosen.
    int code = 0;
    // The user declined a new database in the chosen folder: the question said why, the settings
    // follow without a further box.
    bool declined = false;
    if (errorText.isEmpty()) {
        if (!CrossPlatformApi::isPathAccessible(StringFunctions::toCp1252(QDir::toNativeSeparators(path)).c_str()))
            errorText = inaccessibleDataDirText(path);
        else if (!confirmNewDatabase(settings))
            declined = true;
        else
            code = core->openDatabase(nullptr);
    }
    for (int retries = 2; code != 0 || !errorText.isEmpty() || declined; --retries) {
        if (retries == 0)
            return false;
        if (!declined) {
            if (errorText.isEmpty())
                errorText = BelegManager::databaseErrorText(code);
            // A file in use is opened again once the settings are closed; the folder may stay.
            const QString next = code == StorageManagerSQLite::FileBusy
                ? QStringLiteral("<br><br>Klicken Sie im folgenden Fenster auf \"Schließen\", um es erneut zu "
                                 "versuchen, oder wählen Sie ein anderes Datenverzeichnis aus.")
                : QStringLiteral("<br><br>Bitte wählen Sie ein anderes Datenverzeichnis aus.");
            BMMessage::show(nullptr, QStringLiteral("Datenbankfehler"), errorText + next, BMMessage::Critical);
        }
        errorText.clear();
        BMStyle style;
        BMSettingsDialog dialog(core.get(), nullptr, { 0 });
        if (dialog.exec() != QDialog::Accepted)
            return false;
        declined = !confirmNewDatabase(settings);
        code = declined ? 0 : core->openDatabase(nullptr);
    }
    delete m_core;
    m_core = core.release();
    return true;
}

void BelegManagerFront::ensureWindow(QWidget* parent)
{
    if (!m_window)
        m_window = new BMMainWindow(m_core, parent);
    else
        m_window->setParent(parent, m_window->windowFlags());
}

QString BelegManagerFront::open(QWidget* parent, const QString& referenceJson)
{
    if (!m_core)
        return QString();
    // Receipts are mostly PDFs: the helper that draws their pages starts while the window comes up.
    Pdf::startPageHelper();
    ensureWindow(parent);
    m_core->setReferenceFromJson(referenceJson);
    m_window->setCurrentPage(0);
    m_window->updateWindowTitle();
    if (m_window->exec() != 0)
        return m_core->linkedDocumentsToJson();
    return QString();
}
