/*
 * Runs the tax file model and its filter proxy against real case files in a temporary folder.
 * Files are written first, then the manager's refresh reads them through the storage, the model
 * shows the manager's list row by row, and the proxy searches, filters and sorts these rows. Each
 * test and each data row gets its own sandbox, storage and manager from init, so nothing carries
 * over. A test that changes files has to call refresh before it can expect the manager to list
 * them.
 */
#include "modeinfos.h"
#include "taxcasefixture.h"
#include "taxfile.h"
#include "taxfilemanager.h"
#include "taxfilesfiltermodel.h"
#include "taxfilesmodel.h"
#include "taxfilestoragerecentfiles.h"
#include "taxfilestoragesimplefolder.h"
#include "testsandbox.h"

#include <QAbstractItemModelTester>
#include <QConcatenateTablesProxyModel>
#include <QSignalSpy>
#include <QTest>

using namespace TaxCaseFixture;

namespace {

// Rows as listed: the file name (column 0 text) of each proxy row.
QStringList rowNames(const QAbstractItemModel& model)
{
    // Asks through the model interface alone, so the same helper serves the plain model and any
    // proxy stacked on it. The order of the answer is the order of the rows, which is what the
    // sort tests compare.
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names.append(model.index(row, 0).data(TaxFilesModel::DisplayNameRole).toString());
    return names;
}

} // namespace

class TestTaxFilesModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void givesRolesAndColumns();
    void switchesManagers();
    void holdsNoPointersDuringRefresh();
    void forwardsDataChanges();
    void searches_data();
    void searches();
    void filtersModes_data();
    void filtersModes();
    void sorts_data();
    void sorts();
    void sortsStablyWithoutRegardToCase();
    void sortsTiesInListingOrder();

private:
    QString dataPath(const QString& name) const { return m_sandbox->filePath(QStringLiteral("data/") + name); }
    void writeStandardFiles();

    // Declared in the order of their creation: the storage holds on to the mode infos by raw
    // pointer and the manager to the storage. Destruction in reverse order therefore takes the
    // user before the used.
    std::unique_ptr<TestSandbox> m_sandbox;
    std::unique_ptr<ModeInfos> m_modeInfos;
    std::unique_ptr<TaxFileStorageSimpleFolder> m_storage;
    std::unique_ptr<TaxFileManager> m_manager;
};

// Runs before each test function and again before each of its data rows. The manager is left
// without a refresh here, so that a test can write its files first and then load them in one go.
void TestTaxFilesModel::init()
{
    m_sandbox = std::make_unique<TestSandbox>();
    QVERIFY(m_sandbox->isValid());
    m_modeInfos = std::make_unique<ModeInfos>(modesIni(), true);
    m_storage = std::make_unique<TaxFileStorageSimpleFolder>(m_modeInfos.get(), false);
    m_storage->open(m_sandbox->filePath(QStringLiteral("data")), false);
    m_manager = std::make_unique<TaxFileManager>(QStringLiteral("2025"), m_storage.get());
}

// Takes the manager down before the storage it was built on, and the storage before the mode
// infos. A pointer that is already null does no harm here, which switchesManagers needs because it
// destroys the manager itself.
void TestTaxFilesModel::cleanup()
{
    m_manager.reset();
    m_storage.reset();
    m_modeInfos.reset();
    m_sandbox.reset();
}

// Four files: never sent, sent, sent and assessed, and one of another mode.
void TestTaxFilesModel::writeStandardFiles()
{
    // The tax number is shaped like a date and equals the day of the last change. A search for
    // 05.04.2023 that does not list Anna therefore shows that neither of the two fields is
    // searched. The company name serves the search for "Alpha" in the same way.
    QVERIFY(writeTaxCase(dataPath(QStringLiteral("Anna.est")),
        { .displayId = QStringLiteral("Anna A"),
            .companyName = QStringLiteral("Alpha GmbH"),
            .taxNumber = QStringLiteral("05.04.2023"),
            .comment = QStringLiteral("erste Notiz"),
            .modified = dateTime(2023, 4, 5) }));
    // Sent on 5 April 2023 but last changed in January, so that sorting by change and sorting by
    // sending give different orders.
    QVERIFY(writeTaxCase(dataPath(QStringLiteral("Bernd.est")),
        { .taxNumber = QStringLiteral("11/222/33333"),
            .transferTime = dateTime(2023, 4, 5),
            .modified = dateTime(2023, 1, 1) }));
    // The only file with an assessment. Its date is the one on which Bernd was sent, so one search
    // text has to find both, each through another field.
    QVERIFY(writeTaxCase(dataPath(QStringLiteral("Carla.est")),
        { .comment = QStringLiteral("Versand geplant"),
            .transferTime = dateTime(2022, 3, 1),
            .bescheidTime = dateTime(2023, 4, 5),
            .modified = dateTime(2024, 2, 2) }));
    // The file extension is vor while the mode filter finds this file under the key vorweg, so
    // extension and mode key must not be mixed up.
    QVERIFY(writeTaxCase(dataPath(QStringLiteral("Dora.vor")),
        { .transferTime = dateTime(2024, 5, 6), .modified = dateTime(2022, 7, 7) }));
    // Until this call the manager knows nothing of the files just written. The count is checked
    // here, so that a file that failed to load is noticed before rows are compared.
    m_manager->refresh();
    QCOMPARE(m_manager->taxFiles().size(), 4);
}

void TestTaxFilesModel::givesRolesAndColumns()
{
    writeStandardFiles();
    TaxFilesModel model(m_manager.get(), m_modeInfos.get());
    // The tester examines the model at once and again whenever it signals a change. In this mode a
    // broken model rule counts as a failure of the running test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.columnCount(), 6);
    // A table has no children, so a valid parent has to give no rows and no columns.
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    QCOMPARE(model.columnCount(model.index(0, 0)), 0);
    // With 4 rows and 6 columns, row 4 and column 6 are the first positions past the end, and row
    // -1 is the first before the start. Each has to give an invalid index.
    QVERIFY(!model.index(4, 0).isValid());
    QVERIFY(!model.index(0, 6).isValid());
    QVERIFY(!model.index(-1, 0).isValid());
    QVERIFY(!model.data(QModelIndex(), TaxFilesModel::TaxFileIdRole).isValid());

    const QStringList headers { QStringLiteral("Name"), QStringLiteral("Art"), QStringLiteral("Steuernummer"),
        QStringLiteral("Zuletzt ge\u00e4ndert"), QStringLiteral("Letzter Versand"),
        QStringLiteral("Bescheid abgeholt") };
    for (int column = 0; column < 6; ++column)
        QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), headers.at(column));

    // The row is looked up by name, because the order in which the manager lists the files is not
    // fixed by this test. The row found then also serves as position in taxFiles(), since model
    // rows and manager list run in step.
    int carlaRow = -1;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.index(row, 0).data().toString() == QStringLiteral("Carla"))
            carlaRow = row;
    }
    QVERIFY(carlaRow >= 0);
    TaxFile* carla = m_manager->taxFiles().at(carlaRow);
    const auto value = [&](int column, int role) { return model.index(carlaRow, column).data(role); };
    QCOMPARE(value(1, Qt::DisplayRole).toString(), QStringLiteral("Einkommensteuer"));
    QCOMPARE(value(2, Qt::EditRole).toString(), QString());
    QCOMPARE(value(3, Qt::DisplayRole).toDateTime(), dateTime(2024, 2, 2));
    QCOMPARE(value(4, Qt::DisplayRole).toDateTime(), dateTime(2022, 3, 1));
    QCOMPARE(value(5, Qt::DisplayRole).toDateTime(), dateTime(2023, 4, 5));
    // The model's own roles answer for the whole row whatever the column, so a view or proxy can
    // ask any cell of it. Only the display and edit roles checked above depend on the column.
    for (int column = 0; column < 6; ++column) {
        QCOMPARE(value(column, TaxFilesModel::TaxFileIdRole).toString(), carla->id());
        QCOMPARE(value(column, TaxFilesModel::DisplayNameRole).toString(), QStringLiteral("Carla"));
        QCOMPARE(value(column, TaxFilesModel::ModifiedRole).toDateTime(), dateTime(2024, 2, 2));
        // The test sets no creation time, so the expected value comes from the file object itself.
        QCOMPARE(value(column, TaxFilesModel::CreatedRole), QVariant(carla->created()));
        QCOMPARE(value(column, TaxFilesModel::FilePathRole).toString(), dataPath(QStringLiteral("Carla.est")));
        QCOMPARE(value(column, TaxFilesModel::ModeRole).toString(), QStringLiteral("est"));
        QCOMPARE(value(column, TaxFilesModel::ModeNameRole).toString(), QStringLiteral("Einkommensteuer"));
        QCOMPARE(value(column, TaxFilesModel::CommentRole).toString(), QStringLiteral("Versand geplant"));
        QCOMPARE(value(column, TaxFilesModel::ElsterTransferTimeRole).toDateTime(), dateTime(2022, 3, 1));
        QCOMPARE(value(column, TaxFilesModel::ElsterBescheidTimeRole).toDateTime(), dateTime(2023, 4, 5));
        // The first number after the last of these roles, the MoreColumnRole and a standard role
        // without meaning here all have to give an invalid value, not some default.
        QVERIFY(!value(column, TaxFilesModel::ElsterBescheidTimeRole + 1).isValid());
        QVERIFY(!value(column, TaxFilesModel::MoreColumnRole).isValid());
        QVERIFY(!value(column, Qt::DecorationRole).isValid());
    }
    // Compares the variants themselves. The check of column 2 above converts to text, where an
    // invalid variant would also come out as an empty string, so only this line shows that a
    // missing tax number is an empty but valid value.
    QCOMPARE(model.index(carlaRow, 2).data(TaxFilesModel::TaxNumberRole), QVariant(QString()));
    // The model is read-only: setData refuses and says so.
    QVERIFY(!model.setData(model.index(carlaRow, 0), QStringLiteral("x")));
}

void TestTaxFilesModel::switchesManagers()
{
    writeStandardFiles();
    // A second manager over a folder without files. It is declared before the model, so the model
    // is destroyed first and never outlives the manager it was switched to.
    TaxFileStorageSimpleFolder emptyStorage(m_modeInfos.get(), false);
    emptyStorage.open(m_sandbox->filePath(QStringLiteral("empty")), false);
    TaxFileManager emptyManager(QStringLiteral("2025"), &emptyStorage);

    TaxFilesModel model(m_manager.get(), m_modeInfos.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Setting the manager already in use answers false and causes no reset, so views keep their
    // selection and scroll position. A real change answers true and resets exactly once.
    QVERIFY(!model.setTaxFileManager(m_manager.get()));
    QCOMPARE(reset.size(), 0);
    QVERIFY(model.setTaxFileManager(&emptyManager));
    QCOMPARE(reset.size(), 1);
    QCOMPARE(model.rowCount(), 0);

    // The old manager's refreshes no longer reach the model.
    m_manager->refresh();
    QCOMPARE(reset.size(), 1);
    QVERIFY(model.setTaxFileManager(m_manager.get()));
    // The rows are there right after the switch: the model takes over the list the manager already
    // holds and needs no refresh of its own.
    QCOMPARE(model.rowCount(), 4);

    // A manager that goes away takes its rows with it.
    m_manager.reset();
    QCOMPARE(model.rowCount(), 0);
    // Accepts both ways of dealing with the destroyed manager: either the model had still to be
    // switched to null and says so, or it had already let go of it and now reports none.
    QVERIFY(model.setTaxFileManager(nullptr) || model.taxFileManager() == nullptr);
}

void TestTaxFilesModel::holdsNoPointersDuringRefresh()
{
    writeStandardFiles();
    TaxFilesModel model(m_manager.get(), m_modeInfos.get());
    // The proxy keeps its own mapping of rows, so it is checked along with the model: a stale
    // mapping must not lead to a deleted file.
    TaxFilesFilterModel proxy;
    proxy.setSourceModel(&model);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(proxy.rowCount(), 4);

    // While the manager deletes files, everything asking the model must find no rows.
    int rowsDuringRefresh = -1;
    connect(m_manager.get(), &TaxFileManager::refreshProgress, this, [&] {
        rowsDuringRefresh = model.rowCount();
        for (int row = 0; row < 4; ++row) {
            // Rows 0 to 3 are those that were valid before the refresh. Asked now, they must give
            // an invalid value instead of reaching for a file object that may be gone.
            QVERIFY(!model.index(row, 0).data(TaxFilesModel::DisplayNameRole).isValid());
            // The proxy may still have its old row count, but its rows lead to no file.
            QVERIFY(!proxy.index(row, 0).data(TaxFilesModel::DisplayNameRole).isValid());
        }
    });
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Three of the four files vanish from the folder, so this refresh has to drop entries and not
    // merely read the same ones again.
    for (const QString& name : { QStringLiteral("Anna.est"), QStringLiteral("Carla.est"), QStringLiteral("Dora.vor") })
        QVERIFY(QFile::remove(dataPath(name)));
    m_manager->refresh();
    // Zero shows two things at once: the progress signal came, and the model was empty at that
    // moment. Without the signal the value would still be -1.
    QCOMPARE(rowsDuringRefresh, 0);
    // A whole refresh reaches the views as a single reset, however many files come or go.
    QCOMPARE(reset.size(), 1);
    QCOMPARE(rowNames(proxy), QStringList { QStringLiteral("Bernd") });

    // A model switched to a manager in the middle of its refresh waits for the refresh's end.
    TaxFilesModel late(nullptr, m_modeInfos.get());
    // The connection ends after its first signal, so the switch happens once, in the middle of the
    // refresh, and is not repeated for further progress signals. With the late model as context it
    // also ends when that model is destroyed.
    connect(
        m_manager.get(), &TaxFileManager::refreshProgress, &late, [&] { late.setTaxFileManager(m_manager.get()); },
        Qt::SingleShotConnection);
    // The new file makes the finished list differ from the one before: Bernd and Egon, hence 2
    // rows. The late model has to show this number, as does the model that was attached all along.
    QVERIFY(writeTaxCase(dataPath(QStringLiteral("Egon.est"))));
    m_manager->refresh();
    QCOMPARE(late.rowCount(), 2);
    QCOMPARE(model.rowCount(), 2);
}

void TestTaxFilesModel::forwardsDataChanges()
{
    writeStandardFiles();
    TaxFilesModel model(m_manager.get(), m_modeInfos.get());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Position 2 in the manager's list is row 2 of the model, so the signal has to arrive there.
    // The signal is sent by hand, which tests the forwarding without any change on disk.
    TaxFile* third = m_manager->taxFiles().at(2);
    Q_EMIT third->taxFileDataChanged(third->id());
    QCOMPARE(changed.size(), 1);
    // The change covers the whole row, from column 0 to column 5. The empty role list below means,
    // by Qt's convention, that all roles may have changed.
    QCOMPARE(changed.first().at(0).toModelIndex(), model.index(2, 0));
    QCOMPARE(changed.first().at(1).toModelIndex(), model.index(2, 5));
    QVERIFY(changed.first().at(2).value<QList<int>>().isEmpty());
    // The sender is still the third file, but the id fits no row. The model goes by the id, so
    // nothing may be forwarded.
    Q_EMIT third->taxFileDataChanged(QStringLiteral("unknown"));
    QCOMPARE(changed.size(), 1);
}

void TestTaxFilesModel::searches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    const QStringList all { QStringLiteral("Anna"), QStringLiteral("Bernd"), QStringLiteral("Carla"),
        QStringLiteral("Dora") };
    QTest::newRow("empty") << QString() << all;
    // Blanks separate the search words, so a text of blanks alone holds no word and lets every row
    // through like an empty text.
    QTest::newRow("blanks only") << QStringLiteral("   ") << all;
    // Words are matched as parts of the text and each may be found in another field: "nn" is in
    // the name Anna and "steuer" in the mode name Einkommensteuer. The second blank must not
    // disturb this.
    QTest::newRow("double blank") << QStringLiteral("nn  steuer") << QStringList { QStringLiteral("Anna") };
    // Letter case does not count. Anna is listed although never sent, and Carla is missing
    // although sent, since the match is made on the wording of the state and not on the transfer
    // time.
    QTest::newRow("sent state") << QStringLiteral(
        "VERSENDET") << QStringList { QStringLiteral("Anna"), QStringLiteral("Bernd"), QStringLiteral("Dora") };
    // Bernd matches through the time of sending, Carla through that of the assessment. Anna
    // carries the same date as tax number and as day of last change, and stays out.
    QTest::newRow("send date") << QStringLiteral("05.04.2023")
                               << QStringList { QStringLiteral("Bernd"), QStringLiteral("Carla") };
    QTest::newRow("bescheid") << QStringLiteral("bescheid") << QStringList { QStringLiteral("Carla") };
    QTest::newRow("mode name") << QStringLiteral("prognose") << QStringList { QStringLiteral("Dora") };
    QTest::newRow("comment") << QStringLiteral("notiz") << QStringList { QStringLiteral("Anna") };
    // The text is the beginning of Bernd's tax number, which is not searched. The next row does
    // the same with the day of Carla's last change.
    QTest::newRow("no tax number") << QStringLiteral("11/222") << QStringList();
    QTest::newRow("no modification date") << QStringLiteral("02.02.2024") << QStringList();
    QTest::newRow("company only via display name") << QStringLiteral("Alpha") << QStringList();
    // All words have to match, but not in the same field: "carla" is in the name, "versand" in the
    // comment, and 2023 in the assessment date, as she was sent in 2022.
    QTest::newRow("all words needed") << QStringLiteral("carla versand 2023")
                                      << QStringList { QStringLiteral("Carla") };
    QTest::newRow("one word fails") << QStringLiteral("carla nicht") << QStringList();
}

void TestTaxFilesModel::searches()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    writeStandardFiles();
    TaxFilesModel model(m_manager.get(), m_modeInfos.get());
    TaxFilesFilterModel proxy;
    proxy.setSourceModel(&model);
    // A fixed sort order makes the expected lists independent of the order in which the folder was
    // listed.
    proxy.setSortType(TaxFilesFilterModel::NameAsc);
    proxy.setSearchText(text);
    QCOMPARE(rowNames(proxy), expected);
}

void TestTaxFilesModel::filtersModes_data()
{
    QTest::addColumn<QStringList>("modes");
    QTest::addColumn<QStringList>("expected");
    // An empty filter lets everything through, even the file whose mode key is empty. As soon as
    // the filter names a mode, as in the rows below, that file drops out.
    QTest::newRow("all") << QStringList()
                         << QStringList { QStringLiteral("Anna"), QStringLiteral("Bernd"), QStringLiteral("Carla"),
                                QStringLiteral("Dora"), QStringLiteral("Fremd") };
    // Mode keys are compared without regard to case: EST finds the files of mode est.
    QTest::newRow("other case") << QStringList { QStringLiteral(
        "EST") } << QStringList { QStringLiteral("Anna"), QStringLiteral("Bernd"), QStringLiteral("Carla") };
    // One matching key is enough. No file here has the mode gew, so that key adds nothing.
    QTest::newRow("two modes") << QStringList { QStringLiteral("vorweg"), QStringLiteral("gew") }
                               << QStringList { QStringLiteral("Dora") };
}

void TestTaxFilesModel::filtersModes()
{
    QFETCH(QStringList, modes);
    QFETCH(QStringList, expected);
    writeStandardFiles();
    // A recent-files entry may name a file of no mode; it has an empty mode key.
    QVERIFY(writeTaxCase(m_sandbox->filePath(QStringLiteral("docs/Fremd.txt"))));
    QVERIFY(writeText(m_sandbox->filePath(QStringLiteral("settings/est.user.ini")),
        "[MRUFiles]\r\nCount=1\r\n0=" + m_sandbox->filePath(QStringLiteral("docs/Fremd.txt")).toUtf8() + "\r\n"));
    // Set before the storage is opened, because it leads to the folder with the recent-files list
    // written just above.
    setDirectorySymbol(QStringLiteral("SETTINGSDIR"), m_sandbox->filePath(QStringLiteral("settings")));
    TaxFileStorageRecentFiles recent(m_modeInfos.get());
    recent.open(m_sandbox->filePath(QStringLiteral("data")), false);
    TaxFileManager recentManager(QStringLiteral("2025"), &recent);
    recentManager.refresh();
    // Guards the cases below: if the file were not listed, or came with a mode, the row "all"
    // would no longer show how an empty key is treated.
    QCOMPARE(recentManager.taxFiles().size(), 1);
    QCOMPARE(recentManager.taxFiles().first()->mode(), QString());

    TaxFilesModel model(m_manager.get(), m_modeInfos.get());
    TaxFilesModel recentModel(&recentManager, m_modeInfos.get());
    QCOMPARE(recentModel.index(0, 0).data(TaxFilesModel::ModeNameRole).toString(), QString());
    // Joins both models into one table, so the source of the filter proxy is not a TaxFilesModel.
    // The proxy has to get everything it needs through roles and must not cast its source.
    QConcatenateTablesProxyModel both;
    both.addSourceModel(&model);
    both.addSourceModel(&recentModel);
    TaxFilesFilterModel proxy;
    proxy.setSourceModel(&both);
    proxy.setSortType(TaxFilesFilterModel::NameAsc);
    proxy.setModeFilter(modes);
    // The filter is given back as it was set, so "EST" keeps its capitals although it is compared
    // without regard to case.
    QCOMPARE(proxy.modeFilter(), modes);
    QCOMPARE(rowNames(proxy), expected);
}

void TestTaxFilesModel::sorts_data()
{
    QTest::addColumn<int>("sortType");
    QTest::addColumn<QStringList>("expected");
    const auto names = [](const char* text) { return QString::fromLatin1(text).split(QLatin1Char(',')); };
    // Types 0 and 11 lie outside the range 1 to 10 and give the same order as type 4, name
    // descending.
    QTest::newRow("default") << 0 << names("Dora,Carla,Bernd,Anna");
    QTest::newRow("beyond the last") << 11 << names("Dora,Carla,Bernd,Anna");
    // The days of the last change are 2 February 2024 for Carla, 5 April 2023 for Anna, 1 January
    // 2023 for Bernd and 7 July 2022 for Dora.
    QTest::newRow("modified desc") << 1 << names("Carla,Anna,Bernd,Dora");
    QTest::newRow("modified asc") << 2 << names("Dora,Bernd,Anna,Carla");
    QTest::newRow("name asc") << 3 << names("Anna,Bernd,Carla,Dora");
    QTest::newRow("name desc") << 4 << names("Dora,Carla,Bernd,Anna");
    // Follows the time of sending: Dora 2024, Bernd 2023, Carla 2022. Anna was never sent and
    // counts as older than any date, so she is last here and first in the ascending order.
    QTest::newRow("send state desc") << 5 << names("Dora,Bernd,Carla,Anna");
    QTest::newRow("send state asc") << 6 << names("Anna,Carla,Bernd,Dora");
    // Only Carla has an assessment. The other three are equal and stay in name order in both
    // directions, so the ascending list is not the descending one reversed.
    QTest::newRow("bescheid desc") << 7 << names("Carla,Anna,Bernd,Dora");
    QTest::newRow("bescheid asc") << 8 << names("Anna,Bernd,Dora,Carla");
    QTest::newRow("file type asc") << 9 << names("Anna,Bernd,Carla,Dora");
    // Dora moves to the front, but the three files of equal type keep the order Anna, Bernd,
    // Carla.
    QTest::newRow("file type desc") << 10 << names("Dora,Anna,Bernd,Carla");
}

void TestTaxFilesModel::sorts()
{
    QFETCH(int, sortType);
    QFETCH(QStringList, expected);
    writeStandardFiles();
    TaxFilesModel model(m_manager.get(), m_modeInfos.get());
    // The source in name order, so that equal keys keep that order.
    QSortFilterProxyModel byName;
    byName.setSourceModel(&model);
    byName.sort(0);
    TaxFilesFilterModel proxy;
    proxy.setSourceModel(&byName);
    proxy.setSortType(sortType);
    // The number is given back as set, even for 0 and 11, which have no order of their own.
    QCOMPARE(proxy.sortType(), sortType);
    QCOMPARE(rowNames(proxy), expected);
    // Setting the search text filters the rows again, and that must leave the order alone.
    proxy.setSearchText(QString());
    QCOMPARE(rowNames(proxy), expected);
}

void TestTaxFilesModel::sortsStablyWithoutRegardToCase()
{
    // Three names that differ in case only, each with another extension, so that sorting by name
    // finds them equal.
    for (const QString& name : { QStringLiteral("abc.est"), QStringLiteral("ABC.vor"), QStringLiteral("Abc.gew") })
        QVERIFY(writeTaxCase(dataPath(name)));
    m_manager->refresh();
    TaxFilesModel model(m_manager.get(), m_modeInfos.get());
    QStringList listed;
    for (TaxFile* file : m_manager->taxFiles())
        listed.append(file->name());

    TaxFilesFilterModel proxy;
    proxy.setSourceModel(&model);
    proxy.setSortType(TaxFilesFilterModel::NameAsc);
    // As the names count as equal, ascending and descending both have to give the listing order. A
    // descending sort that simply turned the ascending result round would fail the second check.
    QCOMPARE(rowNames(proxy), listed);
    proxy.setSortType(TaxFilesFilterModel::NameDesc);
    QCOMPARE(rowNames(proxy), listed);

    // Data changes do not move rows while sorting is not dynamic.
    proxy.setSortType(TaxFilesFilterModel::ModifiedDateAsc);
    // The order is recorded before the times change on disk. By the new times abc.est of 2000
    // belongs ahead of ABC.vor of 2030, yet the change signal alone must not make the proxy sort
    // again.
    const QStringList before = rowNames(proxy);
    QVERIFY(setModified(dataPath(QStringLiteral("abc.est")), dateTime(2000, 1, 1)));
    QVERIFY(setModified(dataPath(QStringLiteral("ABC.vor")), dateTime(2030, 1, 1)));
    Q_EMIT m_manager->taxFiles().first()->taxFileDataChanged(m_manager->taxFiles().first()->id());
    QCOMPARE(rowNames(proxy), before);
}

void TestTaxFilesModel::sortsTiesInListingOrder()
{
    // Same extension and names that differ in case only, so the three files can stand side by side
    // only where the file system tells case apart. They are equal by name as well as by file type.
    for (const QString& name : { QStringLiteral("abc.est"), QStringLiteral("ABC.est"), QStringLiteral("Abc.est") })
        QVERIFY(writeTaxCase(dataPath(name)));
    m_manager->refresh();
    QStringList listed;
    for (TaxFile* file : m_manager->taxFiles())
        listed.append(file->name());
    // Modification times in listing order, so that newest first is the reverse of the listing.
    for (int index = 0; index < listed.size(); ++index)
        QVERIFY(setModified(dataPath(listed.at(index) + QStringLiteral(".est")), dateTime(2020 + index, 1, 1)));
    // Brings the new times into the manager. The list of names was taken before this call, so the
    // test relies on the folder being listed in the same order again.
    m_manager->refresh();
    QStringList reversed = listed;
    std::reverse(reversed.begin(), reversed.end());

    TaxFilesModel model(m_manager.get(), m_modeInfos.get());
    TaxFilesFilterModel proxy;
    proxy.setSourceModel(&model);
    // Equal keys keep the listing order, whatever order the rows had before.
    for (const int type : { TaxFilesFilterModel::NameAsc, TaxFilesFilterModel::NameDesc,
             TaxFilesFilterModel::FileTypeAsc, TaxFilesFilterModel::FileTypeDesc }) {
        // Puts the rows into reverse order before each sort under test. A sort that merely kept
        // equal rows where they stand would leave them reversed; getting the listing order back
        // shows that ties are settled by the row in the source model.
        proxy.setSortType(TaxFilesFilterModel::ModifiedDateDesc);
        QCOMPARE(rowNames(proxy), reversed);
        proxy.setSortType(type);
        QCOMPARE(rowNames(proxy), listed);
    }
}

// Gives the test a main function with a core application, as no window is needed. The moc include
// below has to stay, because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestTaxFilesModel)
#include "tst_taxfilesmodel.moc"
