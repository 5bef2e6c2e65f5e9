#include "belegmanagerfront.h"

#include "belegmanager.h"
#include "bmmainwindow.h"
#include "bmmessage.h"
#include "bmsettingsdialog.h"
#include "bmstyle.h"
#include "stylesheetmanager.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

// Whether the path, or the nearest folder above it that exists, can be read. Only the local file
// system is asked; nothing waits for a network.
bool isPathAccessible(const QString& path)
{
    QFileInfo info(path);
    QDir directory(QFileInfo(path).absoluteFilePath());
    while (!info.exists()) {
        if (!directory.cdUp())
            return false;
        info = QFileInfo(directory.absolutePath());
    }
    return info.isReadable();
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
            QDir().mkpath(settings->dataDir());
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
    if (!isPathAccessible(path))
        return false;

    int code = core->openDatabase(nullptr);
    for (int retries = 2; code != 0; --retries) {
        if (retries == 0)
            return false;
        BMMessage::show(nullptr, QStringLiteral("Datenbankfehler"),
            BelegManager::databaseErrorText(code)
                + QStringLiteral("<br><br>Bitte wählen Sie ein anderes Datenverzeichnis aus."),
            BMMessage::Critical);
        BMStyle style;
        BMSettingsDialog dialog(core.get(), nullptr, { 0 });
        if (dialog.exec() != QDialog::Accepted)
            return false;
        code = core->openDatabase(nullptr);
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
    ensureWindow(parent);
    m_core->setReferenceFromJson(referenceJson);
    m_window->setCurrentPage(0);
    m_window->updateWindowTitle();
    if (m_window->exec() != 0)
        return m_core->linkedDocumentsToJson();
    return QString();
}
