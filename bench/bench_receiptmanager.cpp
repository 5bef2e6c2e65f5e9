// The receipt manager's window over a generated database: the front object's init and open until the
// start page shows, and switching through 50 receipts on the detail page with one changed field
// committed each time, each beside the sqlite3 command-line tool doing the database work of the same
// step in the same run; a click on another row with the detail page open, beside one frame at 60 Hz;
// then the import of 100 photos of 4000 x 3000 pixels (JPEG) as receipts, beside
// decoding the same photos, with the peak memory of the import.
//
//     bench_receiptmanager [receipt count, default 100000] [repetitions, default 3] [photos, default 100]
//                          [photo width, default 4000; the height is three quarters of it]
#include "benchinstallation.h"
#include "benchreport.h"

#include "belegmanager.h"
#include "belegmanagerfront.h"
#include "bmdetailview.h"
#include "bmmaintablesortfilterproxy.h"
#include "bmmainwindow.h"
#include "csettingsstore.h"
#include "dcdocbeleg.h"
#include "dcviewmodelbeleg.h"
#include "detailpage.h"
#include "directorysymbols.h"
#include "receiptdatagenerator.h"
#include "storagemanagersqlite.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using BenchReport::measure;
using BenchReport::out;

void report(const QString& name, double milliseconds, const QString& baselineName, double baseline)
{
    BenchReport::report(name, milliseconds, baselineName, baseline, 40, 34);
}

// The sqlite3 tool with a script on its standard input; false on failure.
bool runSqlite(const QString& database, const QByteArray& script)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), { database });
    process.write(script);
    process.closeWriteChannel();
    return process.waitForFinished(600000) && process.exitCode() == 0;
}

// A click of the left mouse button at the point of the widget, as the window system delivers it.
void click(QWidget* widget, const QPoint& point)
{
    const QPointF local(point);
    const QPointF global(widget->mapToGlobal(point));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void setDataDir(const QString& folder)
{
    BelegManager core;
    core.settings()->setValue(BmSettings::DataDir, folder);
}

// A new, empty receipt database in the folder, made the way the receipt manager makes one. Opening a
// folder the user chose that holds none asks first whether to make it ("Keine Belegdatenbank").
bool makeEmptyDatabase(const QString& folder)
{
    int code = 0;
    std::unique_ptr<StorageManagerSQLite> storage(BelegManager::createStorage(folder, code));
    return storage && code == 0;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QStringList arguments = application.arguments();
    const int count = arguments.size() > 1 ? arguments.at(1).toInt() : 100000;
    const int repetitions = arguments.size() > 2 ? arguments.at(2).toInt() : 3;
    const int photos = arguments.size() > 3 ? arguments.at(3).toInt() : 100;
    const int photoWidth = arguments.size() > 4 ? std::max(4, arguments.at(4).toInt()) : 4000;
    const int photoHeight = photoWidth * 3 / 4;

    QTemporaryDir directory;
    const QString program = directory.filePath(QStringLiteral("app"));
    if (!BenchInstallation::setUp(program))
        return 1;
    BenchInstallation::failOnMessageBox();
    QWidget parent;
    parent.resize(1400, 900);
    parent.show();

    // The import first, on an empty database, so that its peak memory is its own.
    {
        const QString photoFolder = directory.filePath(QStringLiteral("fotos"));
        QDir().mkpath(photoFolder);
        QImage photo(photoWidth, photoHeight, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x)
                line[x] = qRgb((x * 7 + y) & 0xff, (x ^ y) & 0xff, (y * 3) & 0xff);
        }
        const QString first = photoFolder + QStringLiteral("/Foto 0.jpg");
        photo.save(first, "JPG", 85);
        photo = QImage();
        QStringList files { first };
        for (int index = 1; index < photos; ++index) {
            const QString file = photoFolder + QStringLiteral("/Foto %1.jpg").arg(index);
            QFile::copy(first, file);
            files.append(file);
        }
        const QString folder = directory.filePath(QStringLiteral("import"));
        if (!QDir().mkpath(folder) || !makeEmptyDatabase(folder)) {
            out() << "the empty receipt database cannot be made" << Qt::endl;
            return 1;
        }
        setDataDir(folder);
        const long before = BenchReport::peakMemoryMegabytes();
        BelegManagerFront front;
        if (!front.init(QString()))
            return 1;
        front.ensureWindow(&parent);
        BMMainWindow* window = front.window();
        QElapsedTimer timer;
        timer.start();
        for (const QString& file : std::as_const(files))
            window->importFile(nullptr, file);
        const double import = double(timer.nsecsElapsed()) / 1e6;
        const long peak = BenchReport::peakMemoryMegabytes();
        timer.restart();
        for (const QString& file : std::as_const(files)) {
            QImageReader reader(file);
            reader.read();
        }
        const double decode = double(timer.nsecsElapsed()) / 1e6;
        report(QStringLiteral("import %1 photos %2x%3").arg(photos).arg(photoWidth).arg(photoHeight), import,
            QStringLiteral("decode the photos"), decode);
        out() << "  peak memory " << peak << " MiB (before the import " << before << " MiB)" << Qt::endl;
    }

    ReceiptDataOptions options;
    options.dataFolder = directory.filePath(QStringLiteral("daten"));
    options.receiptCount = count;
    options.fileEvery = 1000;
    QString error;
    if (!ReceiptDataGenerator::generate(options, &error)) {
        out() << error << Qt::endl;
        return 1;
    }
    const QString database = options.dataFolder + QStringLiteral("/BelegManager.db4");
    out() << count << " receipts generated, database " << QFileInfo(database).size() / 1024 << " KiB" << Qt::endl;
    setDataDir(options.dataFolder);

    // init and open until the start page is shown; the window closes as soon as it shows, and the
    // closing with the release of the storage is timed on its own.
    std::vector<double> openTimes;
    std::vector<double> closeTimes;
    bool opened = true;
    measure(repetitions, nullptr, [&]() {
        QElapsedTimer timer;
        timer.start();
        double shown = 0;
        {
            BelegManagerFront front;
            if (!front.init(QString())) {
                opened = false;
                return;
            }
            QTimer::singleShot(0, &parent, [&front, &timer, &shown]() {
                shown = double(timer.nsecsElapsed()) / 1e6;
                if (front.window() && front.window()->isVisible())
                    front.window()->close();
            });
            front.open(&parent, QString());
        }
        openTimes.push_back(shown);
        closeTimes.push_back(double(timer.nsecsElapsed()) / 1e6 - shown);
    });
    const auto median = [](std::vector<double> times) {
        if (times.empty())
            return 0.0;
        std::sort(times.begin(), times.end());
        return times.at(times.size() / 2);
    };
    if (!opened) {
        out() << "the receipt manager did not open the generated database" << Qt::endl;
        return 1;
    }
    const double open = median(openTimes);
    const double close = median(closeTimes);
    const QByteArray readAll = "SELECT uuid, name, docType, deleteState, docDate, timestampCreated, number, amount, "
                               "netto, vat, comment, belegDate FROM BmDoc_Beleg WHERE deleteState = 0;\n"
                               "SELECT sourceUuid, targetUuid FROM BmDoc_LinkTable;\n";
    const double openBaseline = measure(repetitions, nullptr, [&]() { runSqlite(database, readAll); });
    report(QStringLiteral("init + open to the start page"), open, QStringLiteral("sqlite3 receipts + links"),
        openBaseline);
    report(QStringLiteral("close and release the storage"), close, QStringLiteral("sqlite3 receipts + links"),
        openBaseline);

    // 50 receipts on the detail page, one amount changed on each and committed when leaving it.
    {
        BelegManagerFront front;
        if (!front.init(QString()))
            return 1;
        front.ensureWindow(&parent);
        BMMainWindow* window = front.window();
        window->setCurrentPage(1);
        window->show();
        QApplication::processEvents();
        window->selectRow(0);
        window->showDetailView(true);
        auto* amount = window->detailView()->page(3)->findChild<QLineEdit*>(QStringLiteral("lineEdit_betrag"));
        int round = 0;
        const double switching = measure(repetitions, nullptr, [&]() {
            ++round;
            for (int row = 1; row <= 50; ++row) {
                amount->setText(QString::number(round * 100 + row));
                window->selectRow(row);
            }
        });
        QByteArray updates;
        for (int row = 0; row < 50; ++row)
            updates += "UPDATE BmDoc_Beleg SET amount = " + QByteArray::number(row)
                + " WHERE id = (SELECT id FROM BmDoc_Beleg LIMIT 1 OFFSET " + QByteArray::number(row) + ");\n";
        const double switchingBaseline = measure(repetitions, nullptr, [&]() { runSqlite(database, updates); });
        report(QStringLiteral("50 detail pages, one field each"), switching,
            QStringLiteral("sqlite3 50 single UPDATEs"), switchingBaseline);

        // A click on the name of another row with the detail page open, nothing typed: the page shows
        // that receipt before the next frame is due.
        QTableView* table = window->table();
        table->scrollToTop();
        QApplication::processEvents();
        std::vector<double> clicks;
        for (int repetition = 0; repetition < std::max(repetitions, 1) * 10; ++repetition) {
            const int row = 1 + repetition % 5;
            const QRect cell = table->visualRect(window->proxy()->index(row, DcViewModelBeleg::NameColumn));
            QElapsedTimer timer;
            timer.start();
            click(table->viewport(), cell.center());
            clicks.push_back(double(timer.nsecsElapsed()) / 1e6);
            auto* shown = window->proxy()->index(row, 0).data(Qt::UserRole + 1).value<DcDocument*>();
            if (window->selectedDocuments() != QList<DcDocument*> { shown } || !window->isDetailViewVisible()) {
                out() << "the click on row " << row << " did not show that receipt" << Qt::endl;
                return 1;
            }
        }
        report(QStringLiteral("click on a row, detail page open"), BenchReport::median(clicks),
            QStringLiteral("one frame at 60 Hz"), 1000.0 / 60);
        window->close();
    }
    out() << "peak memory " << BenchReport::peakMemoryMegabytes() << " MiB" << Qt::endl;
    return 0;
}
