/*
 * Drives the one cConfiguration object against ini files in a sandbox: defaults, handles that
 * share a cell with later reads and writes, observers, imports and takeovers that happen once. Qt
 * Test runs initTestCase first, which connects the settings store to the sandbox, and then the
 * other slots in their declared order. The configuration object, its cells and the user ini
 * outlive a single test, so sections such as "Farben", "Kurz" and "Drop" keep the tests apart, and
 * observers on the stack are unregistered or destroyed before the next test writes.
 */
#include "cconfiguration.h"
#include "csettingsstore.h"
#include "directorysymbols.h"
#include "testsandbox.h"

#include <QDir>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Keeps one "SECTION/KEY" entry for each call, in call order. The entry is added before onChange
// runs, so a test can use that hook to alter other observers in the middle of a notification and
// still count this call.
class RecordingObserver : public cConfigurationObserver
{
public:
    void configurationChanged(const QString& section, const QString& key) override
    {
        changes.push_back(section + QLatin1Char('/') + key);
        if (onChange)
            onChange();
    }

    std::vector<QString> changes;
    std::function<void()> onChange;
};

} // namespace

class TestConfiguration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void readsDefaultIntoCell();
    void handlesFollowWritesAndReads();
    void notifiesObserversOfChanges();
    void neverCallsObserversThatAreGone();
    void failedWriteNotifiesNobody();
    void emptyKeyDropsCellsOfSection();
    void importsListedValuesWhole();
    void takesOverOnce_data();
    void takesOverOnce();

private:
    // The file that takes the written values. Tests also edit it from outside, compare its bytes
    // or put a folder in its place.
    QString userIni() const { return m_sandbox.filePath(QStringLiteral("app/VLMKonf.user.ini")); }

    TestSandbox m_sandbox;
};

void TestConfiguration::initTestCase()
{
    // Comes before init, which gets a bare file name and has to find it in the sandbox's "app"
    // folder.
    DirectorySymbols::setBaseDirectory(m_sandbox.filePath(QStringLiteral("app")));
    QVERIFY(m_sandbox.writeFile(QStringLiteral("app/VLMKonf.ini"), "[Fonts]\nSizePx_H1=28\n"));
    // The tests change ini files behind the store's back and expect the next read to see it.
    cSettingsStore::instance().setCacheEnabled(false);
    QVERIFY(cSettingsStore::instance().init(QStringLiteral("VLMKonf.ini")));
}

void TestConfiguration::readsDefaultIntoCell()
{
    cConfiguration& configuration = cConfiguration::instance();
    // The ini has no such key, so the answer is the default passed in.
    QCOMPARE(configuration.getLong(QStringLiteral("Anzeige"), QStringLiteral("Scale"), 100), 100L);
    const cReadHandle<long> scale = configuration.longHandle(QStringLiteral("ANZEIGE"), QStringLiteral("scale"), 100);
    QCOMPARE(scale.value(), 100L);
    QCOMPARE(configuration.getLong(QStringLiteral("Fonts"), QStringLiteral("SizePx_H1"), 0), 28L);
    QCOMPARE(
        configuration.getString(QStringLiteral("Fonts"), QStringLiteral("SizePx_H1"), QString()), QStringLiteral("28"));
    // Handing out defaults must not store them: after the four reads above there is still no user
    // ini. This check needs to run before any test that writes a value.
    QVERIFY(!QFile::exists(userIni()));
}

void TestConfiguration::handlesFollowWritesAndReads()
{
    cConfiguration& configuration = cConfiguration::instance();
    // Both handles are taken before the writes, so they show the new values only if they share the
    // written cells. The write to "anzeige"/"zoom" also shows that letter case does not separate
    // cells.
    const cReadHandle<long> zoom = configuration.longHandle(QStringLiteral("Anzeige"), QStringLiteral("Zoom"), 1);
    const cReadHandle<QString> name
        = configuration.stringHandle(QStringLiteral("Anzeige"), QStringLiteral("Name"), QString());
    QVERIFY(configuration.setLong(QStringLiteral("anzeige"), QStringLiteral("zoom"), 7));
    QVERIFY(
        configuration.setString(QStringLiteral("Anzeige"), QStringLiteral("Name"), QStringLiteral("B\u00fcro \u20ac")));
    QCOMPARE(zoom.value(), 7L);
    QCOMPARE(name.value(), QStringLiteral("B\u00fcro \u20ac"));

    // Another program changes the file: the next read refreshes the cell that the handles share.
    IniFile external(userIni());
    QVERIFY(external.setString(QStringLiteral("Anzeige"), QStringLiteral("Zoom"), QStringLiteral("9")));
    // Asking a handle does not read the file: it stays at 7 until getLong fetches the 9 into the
    // shared cell.
    QCOMPARE(zoom.value(), 7L);
    QCOMPARE(configuration.getLong(QStringLiteral("Anzeige"), QStringLiteral("Zoom"), 1), 9L);
    QCOMPARE(zoom.value(), 9L);
}

void TestConfiguration::notifiesObserversOfChanges()
{
    cConfiguration& configuration = cConfiguration::instance();
    RecordingObserver observer;
    RecordingObserver elsewhere;
    configuration.registerObserver(&observer, QStringLiteral("Farben"));
    // The same observer and section again, in other letter case. One change must still give one
    // entry, so a double registration counts once.
    configuration.registerObserver(&observer, QStringLiteral("FARBEN"));
    configuration.registerObserver(&elsewhere, QStringLiteral("Other"));

    QVERIFY(configuration.setString(QStringLiteral("farben"), QStringLiteral("Theme"), QStringLiteral("dark")));
    // Observers get section and key in upper case, whatever the writer used.
    QCOMPARE(observer.changes, std::vector<QString> { QStringLiteral("FARBEN/THEME") });
    // The same value again: nobody is told. Another letter case is another value.
    QVERIFY(configuration.setString(QStringLiteral("Farben"), QStringLiteral("theme"), QStringLiteral("dark")));
    QCOMPARE(observer.changes.size(), size_t(1));
    QVERIFY(configuration.setString(QStringLiteral("Farben"), QStringLiteral("Theme"), QStringLiteral("Dark")));
    QCOMPARE(observer.changes.size(), size_t(2));

    // A first write of 0 to a key never read finds a new cell holding 0: no change.
    QVERIFY(configuration.setLong(QStringLiteral("Farben"), QStringLiteral("NeverRead"), 0));
    QCOMPARE(observer.changes.size(), size_t(2));
    QVERIFY(configuration.setLong(QStringLiteral("Farben"), QStringLiteral("NeverRead"), 3));
    QCOMPARE(observer.changes.back(), QStringLiteral("FARBEN/NEVERREAD"));
    QVERIFY(elsewhere.changes.empty());

    // One call, in a third spelling, ends both registrations: the change from 3 to 4 leaves the
    // count at 3, made up of "dark", "Dark" and the 3.
    configuration.unregisterObserver(&observer, QStringLiteral("farben"));
    QVERIFY(configuration.setLong(QStringLiteral("Farben"), QStringLiteral("NeverRead"), 4));
    QCOMPARE(observer.changes.size(), size_t(3));
    configuration.unregisterObserver(&elsewhere, QStringLiteral("Other"));
}

void TestConfiguration::neverCallsObserversThatAreGone()
{
    cConfiguration& configuration = cConfiguration::instance();
    {
        // Goes out of scope while still registered. The write after the block would call a dead
        // object if the registration outlived it.
        RecordingObserver shortLived;
        configuration.registerObserver(&shortLived, QStringLiteral("Kurz"));
    }
    QVERIFY(configuration.setString(QStringLiteral("Kurz"), QStringLiteral("k"), QStringLiteral("1")));

    // An observer that destroys another one while it is being told.
    RecordingObserver first;
    // Held by pointer so that the hook of the first observer can destroy it during the
    // notification.
    auto second = std::make_unique<RecordingObserver>();
    configuration.registerObserver(&first, QStringLiteral("Kurz"));
    configuration.registerObserver(second.get(), QStringLiteral("Kurz"));
    // If first is told first, it destroys second, which then gets no call. If second is told
    // first, it clears this hook, so first is told as well and destroys nothing. Either way first
    // holds one entry, and second, where it survives, holds one too.
    first.onChange = [&second] { second.reset(); };
    second->onChange = [&first] { first.onChange = nullptr; };
    QVERIFY(configuration.setString(QStringLiteral("Kurz"), QStringLiteral("k"), QStringLiteral("2")));
    // Whichever was told first, each living observer was told once and the destroyed one never after.
    QCOMPARE(first.changes.size(), size_t(1));
    if (second)
        QCOMPARE(second->changes.size(), size_t(1));
    configuration.unregisterObserver(&first, QStringLiteral("Kurz"));
}

void TestConfiguration::failedWriteNotifiesNobody()
{
    cConfiguration& configuration = cConfiguration::instance();
    RecordingObserver observer;
    configuration.registerObserver(&observer, QStringLiteral("Fehler"));
    const cReadHandle<long> value = configuration.longHandle(QStringLiteral("Fehler"), QStringLiteral("Wert"), 5);

    // A folder in place of the user ini: no write can succeed.
    QVERIFY(!QFile::exists(userIni()) || QFile::remove(userIni()));
    // mkpath cannot create a folder where a file stands, which is why the ini is removed
    // beforehand.
    QVERIFY(QDir().mkpath(userIni()));
    QVERIFY(!configuration.setLong(QStringLiteral("Fehler"), QStringLiteral("Wert"), 6));
    QVERIFY(!configuration.setString(QStringLiteral("Fehler"), QStringLiteral("Text"), QStringLiteral("x")));
    // Frees the path again, as later tests write to the user ini.
    QVERIFY(QDir().rmdir(userIni()));
    // The cell still holds the default 5 and not the refused 6: a failed write must leave cell and
    // observers alone.
    QCOMPARE(value.value(), 5L);
    QVERIFY(observer.changes.empty());
    configuration.unregisterObserver(&observer, QStringLiteral("Fehler"));
}

void TestConfiguration::emptyKeyDropsCellsOfSection()
{
    cConfiguration& configuration = cConfiguration::instance();
    const cReadHandle<long> old = configuration.longHandle(QStringLiteral("Drop"), QStringLiteral("a"), 0);
    QVERIFY(configuration.setLong(QStringLiteral("Drop"), QStringLiteral("a"), 5));
    QCOMPARE(old.value(), 5L);
    // The empty key addresses the whole section: its cells are let go, and the call still reports
    // success.
    QVERIFY(configuration.setLong(QStringLiteral("Drop"), QStringLiteral(""), 1));
    // The handle keeps its cell, which no longer changes; a new read makes a new cell.
    QVERIFY(configuration.setLong(QStringLiteral("Drop"), QStringLiteral("a"), 6));
    QCOMPARE(old.value(), 5L);
    QCOMPARE(configuration.longHandle(QStringLiteral("Drop"), QStringLiteral("a"), 0).value(), 6L);
}

void TestConfiguration::importsListedValuesWhole()
{
    cConfiguration& configuration = cConfiguration::instance();
    // The commas check that a value arrives as one text and is not split into a list. Byte 0x80 is
    // the euro sign in code page 1252.
    QVERIFY(m_sandbox.writeFile(
        QStringLiteral("old/source.ini"), "[Import]\nListe=a, b, c\nEuro=5 \x80\nLeer=\nUngelistet=x\n"));
    // Only the sections and keys of this file count; its values are empty.
    QVERIFY(m_sandbox.writeFile(
        QStringLiteral("old/list.ini"), "[Import]\nListe=\nEuro=\nLeer=\nFehlt=\n[Nirgends]\nk=\n"));
    QVERIFY(configuration.importSettingsFile(
        m_sandbox.filePath(QStringLiteral("old/source.ini")), m_sandbox.filePath(QStringLiteral("old/list.ini"))));
    QCOMPARE(configuration.getString(QStringLiteral("Import"), QStringLiteral("Liste"), QString()),
        QStringLiteral("a, b, c"));
    QCOMPARE(configuration.getString(QStringLiteral("Import"), QStringLiteral("Euro"), QString()),
        QStringLiteral("5 \u20ac"));
    cSettingsStore& store = cSettingsStore::instance();
    // Nothing is written for a key that is listed but empty in the source (Leer), listed but
    // absent there (Fehlt, and k in Nirgends), or present there but not listed (Ungelistet).
    QVERIFY(!store.hasGlobalUserValue(QStringLiteral("Import"), QStringLiteral("Leer")));
    QVERIFY(!store.hasGlobalUserValue(QStringLiteral("Import"), QStringLiteral("Fehlt")));
    QVERIFY(!store.hasGlobalUserValue(QStringLiteral("Import"), QStringLiteral("Ungelistet")));
    QVERIFY(!store.hasGlobalUserValue(QStringLiteral("Nirgends"), QStringLiteral("k")));

    // Listed keys without a value in the source: nothing written, and still a success.
    QVERIFY(m_sandbox.writeFile(QStringLiteral("old/empty-list.ini"), "[Import]\nLeer=\nFehlt=\n"));
    // Comparing the bytes before and after shows that an import with nothing to write leaves the
    // file as it was.
    const QByteArray before = m_sandbox.readFile(QStringLiteral("app/VLMKonf.user.ini"));
    QVERIFY(configuration.importSettingsFile(m_sandbox.filePath(QStringLiteral("old/source.ini")),
        m_sandbox.filePath(QStringLiteral("old/empty-list.ini"))));
    QCOMPARE(m_sandbox.readFile(QStringLiteral("app/VLMKonf.user.ini")), before);
}

void TestConfiguration::takesOverOnce_data()
{
    // Each row picks the global or the user takeover and names the place where that takeover
    // leaves its mark once done.
    QTest::addColumn<bool>("global");
    QTest::addColumn<QString>("flagSection");
    QTest::addColumn<QString>("flagKey");
    QTest::newRow("global") << true << "Settings"
                            << "GlobalSettingsTakeOver";
    QTest::newRow("user") << false << "ModusTakeOver"
                          << "UserSettingsTakeOver";
}

void TestConfiguration::takesOverOnce()
{
    QFETCH(bool, global);
    QFETCH(QString, flagSection);
    QFETCH(QString, flagKey);
    cConfiguration& configuration = cConfiguration::instance();
    // A section for each row, so that the value taken over by the first row cannot satisfy the
    // check of the second.
    const QString section = global ? QStringLiteral("AltGlobal") : QStringLiteral("AltUser");
    const QString source = m_sandbox.filePath(section + QStringLiteral("/source.ini"));
    const QString list = m_sandbox.filePath(section + QStringLiteral("/list.ini"));
    QVERIFY(m_sandbox.writeFile(section + QStringLiteral("/source.ini"), "[" + section.toLatin1() + "]\nk=first\n"));
    QVERIFY(m_sandbox.writeFile(section + QStringLiteral("/list.ini"), "[" + section.toLatin1() + "]\nk=\n"));
    // This and pending choose the calls by row, so both kinds of takeover go through the same
    // steps.
    auto takeOver = [&](const QString& from) {
        return global ? configuration.takeOverGlobalSettings(from, list)
                      : configuration.takeOverUserSettings(from, list);
    };
    auto pending = [&] { return global ? configuration.globalTakeOverPending() : configuration.userTakeOverPending(); };

    QVERIFY(pending());
    // A missing source fails without using up the one chance: the takeover is still pending and
    // succeeds on the next call.
    QVERIFY(!takeOver(source + QStringLiteral(".missing")));
    QVERIFY(pending());
    QVERIFY(takeOver(source));
    QVERIFY(!pending());
    // The mark is the number 1, readable like any other setting.
    QCOMPARE(configuration.getLong(flagSection, flagKey, 0), 1L);
    QCOMPARE(configuration.getString(section, QStringLiteral("k"), QString()), QStringLiteral("first"));

    // Done once: a changed source is not read again.
    QVERIFY(m_sandbox.writeFile(section + QStringLiteral("/source.ini"), "[" + section.toLatin1() + "]\nk=second\n"));
    // The source now says "second", but the mark is set: the call answers false and k keeps
    // "first".
    QVERIFY(!takeOver(source));
    QCOMPARE(configuration.getString(section, QStringLiteral("k"), QString()), QStringLiteral("first"));
}

QTEST_GUILESS_MAIN(TestConfiguration)
#include "tst_cconfiguration.moc"
