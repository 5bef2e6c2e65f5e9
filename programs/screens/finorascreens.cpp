// finora-screens: the program FinoraCenter with a script that walks through its windows and saves a
// picture of the screen at each stop. scripts/screenshots installs it into a demo program folder and
// runs it under a real X server (xcb).
//
//   FINORA_SCREENS_DIR    folder for the pictures (required)
//   FINORA_SCREENS_SIZE   "default" (the hub's own size) or "WxH" for the hub's window
//
// The start-up is the program's own (FinoraCenterStartup::run); the script starts once the main
// window shows its tax cases and drives the windows through their buttons, as a user would.
#include "belegmanager.h"
#include "blocktesting.h"
#include "bmdesktop.h"
#include "bmmainwindow.h"
#include "bmmainwindowtoolbar.h"
#include "bmsettings.h"
#include "bmsettingsdialog.h"
#include "cconfiguration.h"
#include "crossplatformapi.h"
#include "dcdocbeleg.h"
#include "filefunctions.h"
#include "finoracenter.h"
#include "finoracenterheader.h"
#include "finoracenterstartup.h"
#include "finoracentertaxcasearea.h"
#include "finoracentertaxreturnprogram.h"
#include "finoracredentials.h"
#include "finorawebapibase.h"
#include "infobelegverknuepfen.h"
#include "localauthserver.h"
#include "lyingpdf.h"
#include "newtaxfilenamedialog.h"
#include "receiptfileimport.h"
#include "scannedpicture.h"
#include "selectdocumentsdialog.h"
#include "stringcipher.h"
#include "taxfile.h"
#include "taxfilemanager.h"
#include "taxfilesmodel.h"
#include "titlewidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPrinter>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QToolBox>
#include <QToolTip>

#include <cstdio>
#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// One stop of the script: answers true when done; it is asked again every 100 ms until then.
using Step = std::function<bool()>;

class Script : public QObject
{
public:
    Script()
        : m_folder(qEnvironmentVariable("FINORA_SCREENS_DIR"))
        , m_size(qEnvironmentVariable("FINORA_SCREENS_SIZE", QStringLiteral("default")))
    {
        connect(&m_timer, &QTimer::timeout, this, &Script::next);
        // The application object is still being built: the timer starts with the event loop.
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_timer.start(100);
                m_total.start();
            },
            Qt::QueuedConnection);
    }

    void add(const Step& step) { m_steps.append(step); }
    // Waits until the events of the last action have been painted.
    void settle(int milliseconds = 700)
    {
        add([this, milliseconds] {
            if (!m_waiting.isValid())
                m_waiting.start();
            if (m_waiting.elapsed() < milliseconds)
                return false;
            m_waiting.invalidate();
            return true;
        });
    }
    void shoot(const QString& name)
    {
        settle();
        add([this, name] {
            const QString file = QStringLiteral("%1/%2-%3.png").arg(m_folder, m_size, name);
            const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(file);
            std::fprintf(stderr, "finora-screens: %s %s\n", saved ? "saved" : "NOT SAVED", qPrintable(file));
            return true;
        });
    }
    const QString& size() const { return m_size; }

private:
    void next()
    {
        // A stop that does not come about in time ends the run with what was taken so far.
        if (m_total.elapsed() > 480000) {
            std::fprintf(stderr, "finora-screens: step %lld did not finish, giving up\n", qlonglong(m_index));
            QCoreApplication::exit(1);
            return;
        }
        if (m_busy)
            return;
        m_busy = true;
        while (m_index < m_steps.size() && m_steps.at(m_index)())
            ++m_index;
        m_busy = false;
        if (m_index == m_steps.size()) {
            m_timer.stop();
            QCoreApplication::exit(0);
        }
    }

    QString m_folder;
    QString m_size;
    QList<Step> m_steps;
    qsizetype m_index = 0;
    bool m_busy = false;
    QTimer m_timer;
    QElapsedTimer m_waiting;
    QElapsedTimer m_total;
};

template<typename T> T* topLevel()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(widget); found && found->isVisible())
            return found;
    }
    return nullptr;
}

// The visible one of the widgets of that name (pages that are not shown have the same names).
template<typename T> T* child(QWidget* parent, const char* name)
{
    if (!parent)
        return nullptr;
    const QList<T*> found = parent->findChildren<T*>(QString::fromLatin1(name));
    for (T* widget : found) {
        if (widget->isVisible())
            return widget;
    }
    return found.isEmpty() ? nullptr : found.first();
}

// Clicks later, so that a modal window the click opens does not hold up the script.
void clickLater(QAbstractButton* button)
{
    if (button)
        QTimer::singleShot(0, button, &QAbstractButton::click);
}

// Shoots the screen with the keyboard focus on the control that `control` finds, to compare its
// focus mark with a shot without it.
void shootFocused(Script& script, const std::function<QWidget*()>& control, const QString& name)
{
    script.add([control] {
        if (QWidget* widget = control()) {
            widget->activateWindow();
            widget->setFocus(Qt::TabFocusReason);
        }
        return true;
    });
    script.shoot(name);
}

void mouseClick(QWidget* widget, const QPoint& position)
{
    for (QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
        const QPointF local(position);
        QMouseEvent event(type, local, widget->mapToGlobal(local), Qt::LeftButton,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

// The row of the first receipt that has a category and a person, so that the detail page shows chips.
int richRow(QTableView* view)
{
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (!model->index(row, 14).data().toString().isEmpty() && !model->index(row, 15).data().toString().isEmpty())
            return row;
    }
    return 0;
}

void clickRow(QTableView* view, int row)
{
    const QModelIndex index = view->model()->index(row, 2);
    view->scrollTo(index);
    mouseClick(view->viewport(), view->visualRect(index).center());
}

// The hub's screens. Each adds its stops to the script; the receipt manager's come after them.
void clickHubButton(const char* name)
{
    clickLater(child<QAbstractButton>(topLevel<FinoraCenter>(), name));
}

// Shoots the modal window that `open` brings up, then closes it.
// `more` adds stops while the window is open.
template<typename T>
void shootModal(Script& script, const std::function<void()>& open, const QString& name,
    const std::function<void(Script&)>& more = {})
{
    script.add([open] {
        open();
        return true;
    });
    script.add([] { return topLevel<T>() != nullptr; });
    script.shoot(name);
    if (more)
        more(script);
    script.add([] {
        topLevel<T>()->reject();
        return true;
    });
    script.settle();
}

// The id of the first tax-case file the hub lists.
QString firstListedFile()
{
    return child<QListView>(topLevel<FinoraCenter>(), "m_taxFilesView")
        ->model()
        ->index(0, 0)
        .data(TaxFilesModel::TaxFileIdRole)
        .toString();
}

// Renames the recent file whose name is `from` to `to` through the rename dialog, as the user does
// through "..." and "Umbenennen"; with `name`, the dialog is shot before it is accepted.
void renameRecentFile(Script& script, const QString& from, const QString& to, const QString& name = QString())
{
    script.add([from] {
        auto* hub = topLevel<FinoraCenter>();
        for (const TaxFile* file : hub->taxCaseArea()->recentTaxFileManager()->taxFiles()) {
            if (QFileInfo(file->path(false)).completeBaseName() == from) {
                QMetaObject::invokeMethod(
                    hub->taxCaseArea(), "renameTaxFile", Qt::QueuedConnection, Q_ARG(QString, file->id()));
                break;
            }
        }
        return true;
    });
    script.add([] { return topLevel<NewTaxFileNameDialog>() != nullptr; });
    script.add([to] {
        child<QLineEdit>(topLevel<NewTaxFileNameDialog>(), "m_newFilenameLineEdit")->setText(to);
        return true;
    });
    if (!name.isEmpty())
        script.shoot(name);
    script.add([] {
        topLevel<NewTaxFileNameDialog>()->accept();
        return true;
    });
    script.settle();
}

void addHubScreens(Script& script)
{
    script.shoot(QStringLiteral("hub-01-tiles"));
    script.add([] {
        clickHubButton("m_activateTaxFilesListViewButton");
        return true;
    });
    script.shoot(QStringLiteral("hub-02-table"));
    // "Detaillierte Übersicht" writes the file; with no program to show it the hub says where it is.
    shootModal<QMessageBox>(
        script, [] { clickHubButton("m_buttonDetails"); }, QStringLiteral("hub-03-overview"));
    shootModal<NewTaxFileNameDialog>(
        script,
        [] {
            QMetaObject::invokeMethod(topLevel<FinoraCenter>()->taxCaseArea(), "renameTaxFile", Qt::QueuedConnection,
                Q_ARG(QString, firstListedFile()));
        },
        QStringLiteral("hub-04-rename"),
        [](Script& stops) {
            // The focus on each button and on the close cross in turn (the name field has it first).
            const struct
            {
                const char* control;
                const char* name;
            } marks[] = { { "m_cancelButton", "hub-04-rename-fokus-abbrechen" },
                { "m_renameButton", "hub-04-rename-fokus-umbenennen" }, { "", "hub-04-rename-fokus-schliessen" } };
            for (const auto& mark : marks) {
                const QByteArray control = mark.control;
                shootFocused(
                    stops,
                    [control]() -> QWidget* {
                        auto* dialog = topLevel<NewTaxFileNameDialog>();
                        if (control.isEmpty())
                            return dialog->titleWidget()->rightWidget();
                        return child<QWidget>(dialog, control.constData());
                    },
                    QString::fromLatin1(mark.name));
            }
        });
    script.add([] {
        clickHubButton("m_activateTaxFilesIconListButton");
        clickHubButton("m_menuButton");
        return true;
    });
    script.shoot(QStringLiteral("hub-05-menu"));
    script.add([] {
        child<QToolBox>(topLevel<FinoraCenter>(), "m_additionalContentToolBox")->setCurrentIndex(2);
        return true;
    });
    script.shoot(QStringLiteral("hub-06-settings"));
    // The demo has no updater: "Proxy-Einstellungen" says why nothing opens.
    shootModal<QMessageBox>(
        script,
        [] {
            QMetaObject::invokeMethod(child<QLabel>(topLevel<FinoraCenter>(), "m_proxySettingsLabel"), "linkActivated",
                Qt::QueuedConnection, Q_ARG(QString, QStringLiteral("ops://openProxySettings")));
        },
        QStringLiteral("hub-07-proxy"));
    script.add([] {
        child<QToolBox>(topLevel<FinoraCenter>(), "m_additionalContentToolBox")->setCurrentIndex(0);
        clickHubButton("m_menuButton");
        return true;
    });
    script.settle();
    // "Zuletzt verwendet" as a table: a renamed file stays listed under its new name. It gets its
    // old name back afterwards, so that every run starts from the same files.
    script.add([] {
        clickHubButton("m_buttonStorageRecent");
        clickHubButton("m_activateTaxFilesListViewButton");
        return true;
    });
    script.shoot(QStringLiteral("hub-08-recent"));
    renameRecentFile(script, QStringLiteral("Ida Schulz 00119"), QStringLiteral("Ida Schulz 2025"),
        QStringLiteral("hub-09-recent-rename"));
    script.shoot(QStringLiteral("hub-10-recent-renamed"));
    renameRecentFile(script, QStringLiteral("Ida Schulz 2025"), QStringLiteral("Ida Schulz 00119"));
    script.add([] {
        clickHubButton("m_buttonStorageDirectory");
        clickHubButton("m_activateTaxFilesIconListButton");
        return true;
    });
    script.settle();
    // The focus on the sort box, then on the tiles, then nowhere.
    shootFocused(
        script, [] { return child<QWidget>(topLevel<FinoraCenter>(), "m_sortTaxFilesComboBox"); },
        QStringLiteral("hub-11-fokus-sortierung"));
    shootFocused(
        script, [] { return child<QWidget>(topLevel<FinoraCenter>(), "m_taxFilesView"); },
        QStringLiteral("hub-12-fokus-kacheln"));
    // Whether a file is open in another window cannot be told while another process of the user holds
    // the lock of the blocks: the hub says so and starts nothing.
    static std::unique_ptr<BlockTesting::HeldLockOfTheBlocks> held;
    shootModal<QMessageBox>(
        script,
        [] {
            held = std::make_unique<BlockTesting::HeldLockOfTheBlocks>();
            QMetaObject::invokeMethod(topLevel<FinoraCenter>()->taxReturnProgram(), "openTaxFile", Qt::QueuedConnection,
                Q_ARG(QString, firstListedFile()));
        },
        QStringLiteral("hub-13-nicht-feststellbar"));
    // Nor is the file renamed then.
    shootModal<QMessageBox>(
        script,
        [] {
            QMetaObject::invokeMethod(topLevel<FinoraCenter>()->taxCaseArea(), "renameTaxFile", Qt::QueuedConnection,
                Q_ARG(QString, firstListedFile()));
        },
        QStringLiteral("hub-14-umbenennen-nicht-feststellbar"));
    script.add([] {
        held.reset();
        return true;
    });
    script.add([] {
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        return true;
    });
    script.settle();
}

// The credentials' folder open to others, which the private-folder rule refuses: the login page's
// Ctrl+Shift save says why in its tooltip, and a login through the browser (against an authorisation
// server of the script's own on 127.0.0.1) says it in its window. The folder is closed again afterwards.
void addCredentialsNotKeptScreens(Script& script)
{
    static QByteArray folder;
    static std::unique_ptr<LocalAuthServer> server;
    static std::unique_ptr<FinoraWebApiBase> api;
    static bool loginEnded = false;
    script.add([] {
        folder = QFile::encodeName(
            FileFunctions::resolvePath(QStringLiteral("<LOCAL_APPDATA>/<COMPANY>/FinoraCredentials")));
        // Made as the program makes it, then opened to others.
        FinoraCredentials();
        if (::chmod(folder.constData(), 0755) != 0)
            std::fprintf(stderr, "finora-screens: the credentials' folder could not be opened to others\n");
        QMetaObject::invokeMethod(topLevel<FinoraCenter>()->header(), "onLoginButtonClicked");
        return true;
    });
    script.settle();
    script.add([] {
        auto* hub = topLevel<FinoraCenter>();
        child<QLineEdit>(hub, "m_userNameLineEdit")->setText(QStringLiteral("erika.mustermann@example.de"));
        child<QLineEdit>(hub, "m_passwordLineEdit")->setText(QStringLiteral("geheim"));
        // Control and Shift held down.
        const CrossPlatformApi::KeyStateHandler keys = CrossPlatformApi::setKeyStateHandler([](int) { return true; });
        QMetaObject::invokeMethod(hub->header(), "onLoginButtonClicked");
        CrossPlatformApi::setKeyStateHandler(keys);
        return true;
    });
    script.shoot(QStringLiteral("hub-15-anmeldedaten-nicht-gespeichert"));
    shootModal<QMessageBox>(
        script,
        [] {
            QToolTip::hideText();
            server = std::make_unique<LocalAuthServer>();
            cConfiguration& configuration = cConfiguration::instance();
            const QString webApi = QStringLiteral("WebAPI");
            configuration.setString(QStringLiteral("Passphrases"), QStringLiteral("WebApi"), QStringLiteral("screens"));
            configuration.setLong(webApi, QStringLiteral("ROPC"), 0);
            configuration.setString(webApi, QStringLiteral("UrlAuthorize"), server->authorizeUrl().toString());
            configuration.setString(webApi, QStringLiteral("UrlToken"), server->tokenUrl().toString());
            configuration.setString(webApi, QStringLiteral("UrlRevoke"), server->revokeUrl().toString());
            configuration.setString(
                webApi, QStringLiteral("DefaultClientId"), encryptText(QStringLiteral("test-client"), "screens"));
            configuration.setString(
                webApi, QStringLiteral("DefaultClientSecret"), encryptText(QStringLiteral("test-secret"), "screens"));
            // The login waits in an event loop of its own, in which the script goes on.
            api = std::make_unique<FinoraWebApiBase>();
            QTimer::singleShot(0, api.get(), [] {
                api->ensureLoggedIn(true);
                loginEnded = true;
            });
        },
        QStringLiteral("hub-16-anmeldung-nicht-gespeichert"));
    script.add([] { return loginEnded; });
    script.settle();
    script.add([] {
        api.reset();
        server.reset();
        ::chmod(folder.constData(), 0700);
        return true;
    });
    script.settle();
}

// Opens the receipt manager from the hub's button; the window is set once it shows.
void openReceiptManager(Script& script, BMMainWindow*& window)
{
    script.add([] {
        auto* hub = topLevel<FinoraCenter>();
        for (QAbstractButton* button : hub->findChildren<QAbstractButton*>()) {
            if (button->text() == QStringLiteral("Beleg-Manager"))
                clickLater(button);
        }
        return true;
    });
    script.add([&window] {
        window = topLevel<BMMainWindow>();
        return window != nullptr && window->isVisible();
    });
}

// A receipt whose stored file is a PDF (stored as it came, as older versions kept PDFs) whose page
// the PDF plug-in's helper cannot draw within its bounds: its content inflates to more than any page
// holds. Its preview says why, and so does its print. The receipt is added after every other stop of
// the receipt manager, so that they show the demo data as it is; scripts/screenshots gives every run
// the receipts of a first start. Then a TIFF taken through "Mehrere Belege" whose second page cannot
// be read: the warning that names it.
void addRefusedPdfScreens(Script& script)
{
    static BMMainWindow* window = nullptr;
    static bool previewMade = false;
    static QElapsedTimer waited;
    openReceiptManager(script, window);
    script.add([] {
        clickLater(child<QAbstractButton>(window, "btn_alleBelegeAnzeigen"));
        return true;
    });
    script.settle();
    script.add([] {
        DcDocManager* manager = window->core()->docManager();
        DcDocBeleg* receipt = window->createReceipt();
        receipt->setName(QStringLiteral("Stromrechnung Dezember"));
        receipt->setNumber(QStringLiteral("R-2024-1207"));
        receipt->setBelegDate(QDate(2024, 12, 7));
        receipt->setAmount(84.17);
        const QString pdf = BmSettings::privateTempDir() + QStringLiteral("/Stromrechnung.pdf");
        QFile file(pdf);
        QString errorText;
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(LyingPdf::overlongContentPage()) < 0
            || !file.flush() || !attachImportedPdf(manager, receipt, pdf, QString(), pdf, false, errorText))
            std::fprintf(stderr, "finora-screens: the PDF was not stored: %s\n", qPrintable(errorText));
        const QList<DcDocument*> files = receipt->linkedDocuments(DcDocument::DocTypeAsset);
        const QString uuid = files.isEmpty() ? QString() : files.first()->uuid().toString(QUuid::WithBraces);
        QObject::connect(manager, &DcDocManager::previewGenerated, window,
            [uuid](const QString& made) { previewMade = previewMade || made == uuid; });
        window->sortTable(true);
        window->selectDocument(receipt);
        window->showDetailView(true);
        waited.start();
        return true;
    });
    // The helper is ended within seconds; the preview then shows why it has no picture.
    script.add([] { return previewMade || waited.elapsed() > 60000; });
    script.add([] {
        std::fprintf(
            stderr, "finora-screens: the refused page's preview came after %lld ms\n", qlonglong(waited.elapsed()));
        return true;
    });
    script.shoot(QStringLiteral("rm-18-detail-pdf-refused"));
    script.add([] {
        // No printer: the print dialog's answer prints into a PDF file.
        BMDesktop::Handlers handlers;
        handlers.print = [](QPrinter* printer, int, int, bool) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(BmSettings::privateTempDir() + QStringLiteral("/Ausdruck.pdf"));
            return true;
        };
        BMDesktop::setHandlers(handlers);
        clickLater(child<QAbstractButton>(window->toolbar(), "btn_print"));
        waited.start();
        return true;
    });
    script.add([] { return topLevel<QMessageBox>() != nullptr || waited.elapsed() > 120000; });
    script.add([] {
        std::fprintf(stderr, "finora-screens: the print's warning %s after %lld ms\n",
            topLevel<QMessageBox>() ? "came" : "DID NOT COME", qlonglong(waited.elapsed()));
        return true;
    });
    script.shoot(QStringLiteral("rm-19-print-pdf-refused"));
    script.add([] {
        if (auto* box = topLevel<QMessageBox>())
            box->reject();
        BMDesktop::resetHandlers();
        return true;
    });
    script.settle();
    // "Mehrere Belege" with a TIFF whose second page's strip lies beyond the end of the file: the first
    // page becomes the receipt, and the warning says which page was not taken.
    script.add([] {
        const QString tiff = BmSettings::privateTempDir() + QStringLiteral("/Kassenbon Baumarkt.tif");
        QFile file(tiff);
        const QByteArray bytes = ScannedPicture::twoPageTiffCutShort(ScannedPicture::TiffCut::StripBeyondEnd);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            std::fprintf(stderr, "finora-screens: the TIFF was not written\n");
        file.close();
        BMDesktop::Handlers handlers;
        handlers.openFiles
            = [tiff](QWidget*, const QString&, const QString&, const QString&, bool) { return QStringList { tiff }; };
        BMDesktop::setHandlers(handlers);
        QTimer::singleShot(0, window, &BMMainWindow::slot_belegNeuMehrereAction);
        waited.start();
        return true;
    });
    script.add([] { return topLevel<QMessageBox>() != nullptr || waited.elapsed() > 60000; });
    script.shoot(QStringLiteral("rm-20-import-page-not-taken"));
    script.add([] {
        if (auto* box = topLevel<QMessageBox>())
            box->accept();
        BMDesktop::resetHandlers();
        return true;
    });
    script.settle();
    script.add([] {
        window->close();
        return true;
    });
    script.settle();
}

void addReceiptManagerScreens(Script& script)
{
    static BMMainWindow* window = nullptr;
    static QTableView* table = nullptr;
    openReceiptManager(script, window);
    script.shoot(QStringLiteral("rm-01-start"));

    script.add([] {
        clickLater(child<QAbstractButton>(window, "btn_alleBelegeAnzeigen"));
        return true;
    });
    script.shoot(QStringLiteral("rm-02-all-receipts"));

    script.add([] {
        clickLater(child<QAbstractButton>(window, "pushButton_filterBarTop"));
        return true;
    });
    script.settle();
    script.add([] {
        clickLater(child<QCheckBox>(window, "checkBox_dateRange"));
        return true;
    });
    script.shoot(QStringLiteral("rm-03-filter-datum"));
    script.add([] {
        // The calendar opens from the arrow at the right end of the field.
        auto* from = child<QDateEdit>(window, "dateEdit_datumVon");
        mouseClick(from, QPoint(from->width() - 10, from->height() / 2));
        return true;
    });
    script.shoot(QStringLiteral("rm-04-filter-calendar"));
    script.add([] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        return true;
    });
    const struct
    {
        const char* button;
        const char* name;
    } tabs[]
        = { { "pushButton_kategorien", "rm-05-filter-kategorien" }, { "pushButton_personen", "rm-06-filter-personen" },
              { "pushButton_weitere", "rm-07-filter-weitere" }, { "pushButton_datum", "" } };
    for (const auto& tab : tabs) {
        const QByteArray button = tab.button;
        script.add([button] {
            clickLater(child<QAbstractButton>(window, button.constData()));
            return true;
        });
        if (*tab.name)
            script.shoot(QString::fromLatin1(tab.name));
    }
    script.add([] {
        auto* expand = child<QAbstractButton>(window, "pushButton_expandFilter");
        if (expand && expand->isVisible())
            clickLater(expand);
        return true;
    });
    script.shoot(QStringLiteral("rm-08-filter-expanded"));
    script.add([] {
        // Back to the layout the user had, and the panel closed.
        auto* expand = child<QAbstractButton>(window, "pushButton_expandFilter");
        if (expand && expand->isVisible())
            clickLater(expand);
        clickLater(child<QCheckBox>(window, "checkBox_dateRange"));
        clickLater(child<QAbstractButton>(window, "pushButton_filterBarTop"));
        return true;
    });
    script.settle();

    script.add([] {
        table = child<QTableView>(window, "tableWidget_mainTabel");
        clickRow(table, richRow(table));
        return true;
    });
    script.shoot(QStringLiteral("rm-09-detail"));
    for (const char* field :
        { "lineEdit_detailsTitle", "lineEdit_belegNummer", "comboBox_umsatzsteuer", "textEdit_notiz" }) {
        const QByteArray name = field;
        shootFocused(
            script, [name] { return child<QWidget>(window, name.constData()); },
            QStringLiteral("rm-09-detail-fokus-%1").arg(QString::fromLatin1(field).section(QLatin1Char('_'), 1)));
    }
    script.add([] {
        // The compact filter beside the detail panel leaves the table at its narrowest.
        clickLater(child<QAbstractButton>(window, "pushButton_filterBarTop"));
        return true;
    });
    script.shoot(QStringLiteral("rm-09-detail-filter"));
    script.add([] {
        clickLater(child<QAbstractButton>(window, "pushButton_filterBarTop"));
        return true;
    });
    script.settle();
    script.add([] {
        clickLater(child<QAbstractButton>(window, "OpenCalendarButton"));
        return true;
    });
    script.shoot(QStringLiteral("rm-09-detail-calendar"));
    script.add([] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        return true;
    });
    script.add([] {
        child<QLineEdit>(child<QWidget>(window, "dateEdit_datum"), "QIVDateLineEdit")->setFocus();
        return true;
    });
    script.settle();
    script.add([] {
        // A date that does not exist, confirmed with Return: the field keeps its date and says why.
        auto* date = child<QLineEdit>(child<QWidget>(window, "dateEdit_datum"), "QIVDateLineEdit");
        date->selectAll();
        date->insert(QStringLiteral("31.02.2025"));
        QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(date, &returnKey);
        return true;
    });
    script.shoot(QStringLiteral("rm-09-detail-date-rejected"));
    static QSize fullSize;
    script.add([] {
        // The window made smaller with the tip up: the tip stays under its field, which moves with
        // the detail panel at the window's right edge.
        fullSize = window->size();
        window->resize(fullSize - QSize(180, 60));
        return true;
    });
    script.shoot(QStringLiteral("rm-09-detail-date-rejected-resized"));
    script.add([] {
        window->resize(fullSize);
        return true;
    });
    script.settle();
    script.add([] {
        // A date that does not exist, and then a click on another row: the receipt stays shown, the
        // tip over its date field.
        auto* date = child<QLineEdit>(child<QWidget>(window, "dateEdit_datum"), "QIVDateLineEdit");
        date->setFocus();
        date->selectAll();
        date->insert(QStringLiteral("30.02.2025"));
        clickRow(table, richRow(table) + 1);
        return true;
    });
    script.shoot(QStringLiteral("rm-09-detail-date-rejected-row-click"));
    script.add([] {
        // Again, and then a click on another row's check box: the box stays as it was, the tip comes
        // up over the date field.
        auto* date = child<QLineEdit>(child<QWidget>(window, "dateEdit_datum"), "QIVDateLineEdit");
        date->setFocus();
        date->selectAll();
        date->insert(QStringLiteral("29.02.2025"));
        const QModelIndex box = table->model()->index(richRow(table) + 1, 0);
        mouseClick(table->viewport(), table->visualRect(box).center());
        return true;
    });
    script.shoot(QStringLiteral("rm-09-detail-date-rejected-check-box"));
    script.add([] {
        // Again, and then the settings button: the dialog does not open over the date that waits.
        auto* date = child<QLineEdit>(child<QWidget>(window, "dateEdit_datum"), "QIVDateLineEdit");
        date->setFocus();
        date->selectAll();
        date->insert(QStringLiteral("32.01.2025"));
        clickLater(child<QAbstractButton>(window, "pushButton_settings"));
        return true;
    });
    script.shoot(QStringLiteral("rm-09-detail-date-rejected-settings"));
    script.add([] {
        child<QComboBox>(window, "comboBox_umsatzsteuer")->showPopup();
        return true;
    });
    script.shoot(QStringLiteral("rm-09-detail-vat"));
    script.add([] {
        child<QComboBox>(window, "comboBox_umsatzsteuer")->hidePopup();
        return true;
    });
    // The delete question, with the focus on "Ja" and on "Nein"; closed without an answer.
    script.add([] {
        QMetaObject::invokeMethod(window, "slot_belegLoeschen", Qt::QueuedConnection);
        return true;
    });
    script.add([] { return topLevel<QMessageBox>() != nullptr; });
    script.shoot(QStringLiteral("rm-09-delete-question"));
    for (const auto answer : { QMessageBox::Yes, QMessageBox::No }) {
        shootFocused(
            script, [answer] { return static_cast<QWidget*>(topLevel<QMessageBox>()->button(answer)); },
            QStringLiteral("rm-09-delete-question-fokus-%1").arg(answer == QMessageBox::Yes ? "ja" : "nein"));
    }
    script.add([] {
        topLevel<QMessageBox>()->reject();
        return true;
    });
    script.settle();
    script.add([] {
        // Two more rows ticked in the check-box column make the multi page.
        const int row = richRow(table);
        for (int other : { row + 1, row + 2 }) {
            const QModelIndex index = table->model()->index(other, 0);
            table->model()->setData(index, Qt::Checked, Qt::CheckStateRole);
        }
        return true;
    });
    script.shoot(QStringLiteral("rm-10-multi"));
    script.add([] {
        clickRow(table, richRow(table));
        return true;
    });
    script.settle();
    script.add([] {
        clickLater(child<QAbstractButton>(window, "pushButton_chooseKategorien"));
        return true;
    });
    script.add([] { return topLevel<SelectDocumentsDialog>() != nullptr; });
    script.shoot(QStringLiteral("rm-11-select-categories"));
    script.add([] {
        // The longest names are further down the list.
        QTableView* list = topLevel<SelectDocumentsDialog>()->table();
        const QModelIndexList found = list->model()->match(
            list->model()->index(0, 2), Qt::DisplayRole, QStringLiteral("Haushaltsnahe"), 1, Qt::MatchStartsWith);
        if (!found.isEmpty())
            list->scrollTo(found.first(), QAbstractItemView::PositionAtCenter);
        return true;
    });
    script.shoot(QStringLiteral("rm-11-select-categories-long"));
    script.add([] {
        topLevel<SelectDocumentsDialog>()->reject();
        return true;
    });
    script.settle();

    script.add([] {
        clickLater(child<QAbstractButton>(window, "pushButton_settings"));
        return true;
    });
    script.add([] { return topLevel<BMSettingsDialog>() != nullptr; });
    script.shoot(QStringLiteral("rm-12-settings"));
    script.add([] {
        if (auto* bar = child<QListWidget>(topLevel<BMSettingsDialog>(), "settingsBar"))
            bar->setCurrentRow(1);
        return true;
    });
    script.shoot(QStringLiteral("rm-13-settings-kategorien"));
    script.add([] {
        topLevel<BMSettingsDialog>()->reject();
        return true;
    });
    script.settle();

    script.add([] {
        clickLater(child<QAbstractButton>(window, "pushButton_detailsClose"));
        return true;
    });
    script.shoot(QStringLiteral("rm-15-detail-closed"));

    script.add([] {
        clickLater(child<QAbstractButton>(window, "pushButton_home"));
        return true;
    });
    script.settle();
    script.add([] {
        clickLater(child<QAbstractButton>(window, "btn_help"));
        return true;
    });
    script.add([] { return topLevel<InfoBelegVerknuepfen>() != nullptr; });
    script.shoot(QStringLiteral("rm-14-link-help"));
    script.add([] {
        topLevel<InfoBelegVerknuepfen>()->reject();
        return true;
    });
    script.settle();
    // Opened again, all receipts with the filter panel open.
    script.add([] {
        window->close();
        return true;
    });
    script.settle();
    openReceiptManager(script, window);
    script.settle();
    script.add([] {
        clickLater(child<QAbstractButton>(window, "btn_alleBelegeAnzeigen"));
        return true;
    });
    script.settle();
    script.add([] {
        clickLater(child<QAbstractButton>(window, "pushButton_filterBarTop"));
        return true;
    });
    script.shoot(QStringLiteral("rm-16-reopened-filter-open"));
    // A date that does not exist, then another tax case chosen in the "Verknüpft mit" list, which
    // takes the receipt out of the table: the receipt stays shown, the tip over its date field.
    script.add([] {
        clickLater(child<QAbstractButton>(window, "pushButton_weitere"));
        return true;
    });
    script.settle();
    script.add([] {
        clickLater(child<QCheckBox>(window, "checkBox_verknuepftMit"));
        return true;
    });
    script.settle();
    script.add([] {
        table = child<QTableView>(window, "tableWidget_mainTabel");
        clickRow(table, 0);
        return true;
    });
    script.settle();
    script.add([] {
        clickLater(child<QAbstractButton>(window, "pushButton_weitere"));
        child<QLineEdit>(child<QWidget>(window, "dateEdit_datum"), "QIVDateLineEdit")->setFocus();
        return true;
    });
    script.settle();
    script.add([] {
        auto* date = child<QLineEdit>(child<QWidget>(window, "dateEdit_datum"), "QIVDateLineEdit");
        date->selectAll();
        date->insert(QStringLiteral("31.02.2025"));
        auto* taxCases = child<QComboBox>(window, "comboBox_verknuepftMit");
        taxCases->setFocus(Qt::MouseFocusReason);
        taxCases->showPopup();
        return true;
    });
    script.settle();
    script.add([] {
        auto* taxCases = child<QComboBox>(window, "comboBox_verknuepftMit");
        taxCases->hidePopup();
        taxCases->setCurrentIndex(taxCases->count() - 1);
        return true;
    });
    script.shoot(QStringLiteral("rm-17-detail-date-rejected-filter"));
    script.add([] {
        window->close();
        return true;
    });
    script.settle();
    addRefusedPdfScreens(script);
}

void startScript()
{
    if (qEnvironmentVariableIsEmpty("FINORA_SCREENS_DIR"))
        return;
    auto* script = new Script;
    script->add([script] {
        auto* hub = topLevel<FinoraCenter>();
        if (!hub)
            return false;
        const QStringList size = script->size().split(QLatin1Char('x'));
        if (size.size() == 2)
            hub->setGeometry(0, 0, size.at(0).toInt(), size.at(1).toInt());
        return true;
    });
    // The tax cases are listed a moment after the window shows.
    script->settle(2000);
    addHubScreens(*script);
    addCredentialsNotKeptScreens(*script);
    addReceiptManagerScreens(*script);
    script->add([] {
        topLevel<FinoraCenter>()->close();
        return true;
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startScript)

int main(int argc, char* argv[])
{
    // The login's browser window: the web engine's contexts are shared, and its sandbox is off where the
    // script runs as root (as on CI machines).
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return FinoraCenterStartup::run(argc, argv);
}
