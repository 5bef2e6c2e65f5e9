/*
 * Tests how credentials are enciphered into an ini file in the user's private folder and read
 * back. The ROPC setting selects the form: separate values for user and password, or one JSON
 * record, each in a section of its own. FinoraCredentials takes its section and path from the
 * current settings, so a test configures first and creates the object afterwards. Most checks load
 * through a new object, so that the result comes from the file. All tests share one sandbox, and
 * init() resets the settings and removes the file before each of them.
 */
#include "cconfiguration.h"
#include "credentials.h"
#include "credentialstore.h"
#include "csettingsstore.h"
#include "directorysymbols.h"
#include "finoracredentials.h"
#include "inifile.h"
#include "otheruser.h"
#include "testsandbox.h"
#include "webapisettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

class TestCredentialStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void roundTripsInBothModes_data();
    void roundTripsInBothModes();
    void fileIsOwnerOnlyAndHoldsNoClearText();
    void browserRecordUnderPasswordGrantIsReadInPasswordForm();
    void forgottenPasswordKeepsOnlyUser();
    void missingFileReadsEmpty();
    void undecipherableValuesFailClearly_data();
    void undecipherableValuesFailClearly();
    void stagingUsesOwnSections();
    void configuredPassphraseReplacesBuiltIn();
    void unresolvedFolderWritesNothing();
    void aFolderOthersMayReachIsRefusedAndLeft_data();
    void aFolderOthersMayReachIsRefusedAndLeft();

private:
    void configure(long ropc, const QString& tokenUrl);
    // The expected place, spelled out apart from the tested code. It creates nothing; the private
    // folder comes into being when FinoraCredentials is used.
    QString iniPath() const
    {
        return m_sandbox.filePath(QStringLiteral("local/Finora/FinoraCredentials/FinoraCredentials.ini"));
    }

    TestSandbox m_sandbox;
};

namespace {

// A record of the browser login, kept in JSON form.
Credentials codeFlowRecord()
{
    return Credentials(QStringLiteral(R"({"context_id":"ctx","user":"Jörg Müller","pwd":"gehe!m €",)"
                                      R"("refresh_token":"refresh-token","auth_type":2})")
                           .toUtf8());
}

// The type starts as not set and the context id is empty; both are left to setUserAndPassword()
// and the store to settle.
Credentials passwordRecord()
{
    Credentials record(QString(), Credentials::AuthNotSet);
    record.setUserAndPassword(QStringLiteral("Jörg Müller"), QStringLiteral("gehe!m €"));
    return record;
}

} // namespace

void TestCredentialStore::initTestCase()
{
    QVERIFY(setUpWebApiSettings(m_sandbox));
}

// Runs before each test function and each data row. It restores the password grant, production
// sections and the built-in pass phrase, so no test depends on the one before it.
void TestCredentialStore::init()
{
    configure(1, QString());
    cConfiguration::instance().setString(QStringLiteral("Passphrases"), QStringLiteral("CredentialStore"), QString());
    QFile::remove(iniPath());
}

// A failed QVERIFY leaves only this helper. The calling test is marked as failed but goes on.
void TestCredentialStore::configure(long ropc, const QString& tokenUrl)
{
    cConfiguration& configuration = cConfiguration::instance();
    QVERIFY(configuration.setLong(QStringLiteral("WebAPI"), QStringLiteral("ROPC"), ropc));
    QVERIFY(configuration.setString(QStringLiteral("WebAPI"), QStringLiteral("UrlToken"), tokenUrl));
}

// The mode decides the section: 1 for the password grant, 0 for the code flow.
void TestCredentialStore::roundTripsInBothModes_data()
{
    QTest::addColumn<long>("ropc");
    QTest::addColumn<QString>("section");
    QTest::newRow("password grant") << 1L << QStringLiteral("Credentials");
    QTest::newRow("code flow") << 0L << QStringLiteral("Finora");
}

void TestCredentialStore::roundTripsInBothModes()
{
    QFETCH(long, ropc);
    QFETCH(QString, section);
    // Has to come before the store is created, as the section is chosen from these settings.
    configure(ropc, QString());
    const Credentials record = ropc ? passwordRecord() : codeFlowRecord();
    FinoraCredentials store;
    QCOMPARE(store.group(), section);
    QVERIFY(store.save(record));

    Credentials back;
    QVERIFY(FinoraCredentials().load(back));
    QCOMPARE(back.user(), QStringLiteral("Jörg Müller"));
    QCOMPARE(back.password(), QStringLiteral("gehe!m €"));
    QCOMPARE(back.state(), record.state());
    QCOMPARE(back.refreshToken(), record.refreshToken());
    // The password form keeps no context id, so the section name takes its place on reading. The
    // JSON form brings back its own "ctx".
    QCOMPARE(back.contextId(), ropc ? section : QStringLiteral("ctx"));

    // A second save writes new ciphertexts that read back the same.
    const QByteArray firstFile
        = m_sandbox.readFile(QStringLiteral("local/Finora/FinoraCredentials/FinoraCredentials.ini"));
    QVERIFY(FinoraCredentials().save(back));
    QVERIFY(firstFile != m_sandbox.readFile(QStringLiteral("local/Finora/FinoraCredentials/FinoraCredentials.ini")));
    Credentials again;
    QVERIFY(FinoraCredentials().load(again));
    QVERIFY(again == back);
}

void TestCredentialStore::fileIsOwnerOnlyAndHoldsNoClearText()
{
    QVERIFY(FinoraCredentials().save(passwordRecord()));
    // The first save creates the file and the second replaces it. Both ways have to end with
    // permissions for the owner alone.
    QVERIFY(FinoraCredentials().save(passwordRecord()));
    const QFileInfo file(iniPath());
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(int(file.permissions() & others), 0);
    const QFileInfo folder(file.absolutePath());
    QVERIFY(!(folder.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup)));
    const QByteArray content
        = m_sandbox.readFile(QStringLiteral("local/Finora/FinoraCredentials/FinoraCredentials.ini"));
    QVERIFY(!content.contains("gehe"));
    // The end of "Müller" without its umlaut, so the search works whatever encoding the name would
    // be written in.
    QVERIFY(!content.contains("ller"));
    // The state is kept readable; 5 stands for a user with a password.
    QVERIFY(content.contains("State=5"));
}

// A record with just a refresh token is written as one JSON value even in the section of the
// password grant. Loading in that mode looks for the separate user and password, finds neither,
// and succeeds with an empty record.
void TestCredentialStore::browserRecordUnderPasswordGrantIsReadInPasswordForm()
{
    Credentials browser(QStringLiteral("ctx"), Credentials::AuthCode);
    browser.setRefreshToken(QStringLiteral("refresh"));
    QVERIFY(FinoraCredentials().save(browser));
    IniFile file(iniPath());
    QVERIFY(!file.getString(QStringLiteral("Credentials"), QStringLiteral("Credentials")).isEmpty());
    QVERIFY(!file.hasKey(QStringLiteral("Credentials"), QStringLiteral("Username")));

    Credentials back;
    QVERIFY(FinoraCredentials().load(back));
    QVERIFY(back.user().isEmpty());
    QCOMPARE(back.state(), 0);
}

void TestCredentialStore::forgottenPasswordKeepsOnlyUser()
{
    Credentials record = passwordRecord();
    // The password is still in the record but is not written. That lowers the saved state from 5
    // to 1, the value for a user alone.
    record.setRememberPassword(false);
    QVERIFY(FinoraCredentials().save(record));
    IniFile file(iniPath());
    QCOMPARE(file.getInt(QStringLiteral("Credentials"), QStringLiteral("State")), 1);
    QVERIFY(file.getString(QStringLiteral("Credentials"), QStringLiteral("Password")).isEmpty());
    Credentials back;
    QVERIFY(FinoraCredentials().load(back));
    QCOMPARE(back.user(), QStringLiteral("Jörg Müller"));
    QVERIFY(back.password().isEmpty());
}

void TestCredentialStore::missingFileReadsEmpty()
{
    for (const long ropc : { 1L, 0L }) {
        configure(ropc, QString());
        // Starts with old content, so the load has to clear it and not just report success. An
        // absent file is no error, and the login type follows the mode: 1 for the password grant,
        // 2 for the code flow.
        Credentials back(QStringLiteral("old"), 0);
        QVERIFY(FinoraCredentials().load(back));
        QVERIFY(back.isEmpty());
        QCOMPARE(back.authType(), ropc ? 1 : 2);
    }
}

// "key" names the value to damage. It has no effect in the rows that change the pass phrase.
void TestCredentialStore::undecipherableValuesFailClearly_data()
{
    QTest::addColumn<long>("ropc");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("otherPassphrase");
    QTest::newRow("password form, other pass phrase") << 1L << QStringLiteral("Username") << true;
    QTest::newRow("password form, changed digit") << 1L << QStringLiteral("Password") << false;
    QTest::newRow("json form, other pass phrase") << 0L << QStringLiteral("Credentials") << true;
    QTest::newRow("json form, changed digit") << 0L << QStringLiteral("Credentials") << false;
}

void TestCredentialStore::undecipherableValuesFailClearly()
{
    QFETCH(long, ropc);
    QFETCH(QString, key);
    QFETCH(bool, otherPassphrase);
    configure(ropc, QString());
    const Credentials record = ropc ? passwordRecord() : codeFlowRecord();
    QVERIFY(FinoraCredentials().save(record));
    const QString section = ropc ? QStringLiteral("Credentials") : QStringLiteral("Finora");
    if (otherPassphrase) {
        // Changed after the save, so the file is still enciphered with the built-in phrase.
        QVERIFY(cConfiguration::instance().setString(
            QStringLiteral("Passphrases"), QStringLiteral("CredentialStore"), QStringLiteral("another phrase")));
    } else {
        IniFile file(iniPath());
        QString value = file.getString(section, key);
        QVERIFY(!value.isEmpty());
        // Another hex value: the decoder reads "a" and "A" as the same digit.
        value[value.size() / 2] = value.at(value.size() / 2) == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
        QVERIFY(file.setString(section, key, value));
    }
    // Read after the damage, so that the later comparison shows whether the refused save touched a
    // single byte.
    const QByteArray stored
        = m_sandbox.readFile(QStringLiteral("local/Finora/FinoraCredentials/FinoraCredentials.ini"));

    FinoraCredentials credentials;
    Credentials back;
    QVERIFY(!credentials.load(back));
    // A failed load hands out no partial result, even if just the password was damaged and the
    // user could be read.
    QVERIFY(back.isEmpty());
    QVERIFY(!credentials.errorString().isEmpty());
    QVERIFY(!credentials.errorString().contains(QStringLiteral("gehe")));

    // Saving what was read must not wipe the record that another pass phrase could still open.
    QVERIFY(!FinoraCredentials().save(back));
    QCOMPARE(m_sandbox.readFile(QStringLiteral("local/Finora/FinoraCredentials/FinoraCredentials.ini")), stored);

    // New credentials typed by the user do replace it.
    QVERIFY(FinoraCredentials().save(record));
    Credentials fresh;
    QVERIFY(FinoraCredentials().load(fresh));
    QCOMPARE(fresh.password(), QStringLiteral("gehe!m €"));
}

void TestCredentialStore::stagingUsesOwnSections()
{
    for (const long ropc : { 1L, 0L }) {
        // "-STG" in the address of the token service adds the same ending to the section name,
        // which keeps staging logins apart from production ones.
        configure(ropc, QStringLiteral("https://login-STG.example.test/as/token.oauth2"));
        FinoraCredentials staging;
        QCOMPARE(staging.group(), ropc ? QStringLiteral("Credentials-STG") : QStringLiteral("Finora-STG"));
        QVERIFY(staging.save(passwordRecord()));
    }
    const IniFile file(iniPath());
    // Both passes write to the same file, which init() had removed. Exactly the two staging
    // sections may exist.
    QCOMPARE(file.sectionNames().size(), 2);
    QVERIFY(!file.findSection(QStringLiteral("Credentials")));
    QVERIFY(!file.findSection(QStringLiteral("Finora")));
}

void TestCredentialStore::configuredPassphraseReplacesBuiltIn()
{
    // The folder made as the credentials make it, for the user alone.
    QVERIFY(!FinoraCredentials().iniPath().isEmpty());
    CredentialStore store(iniPath(), QStringLiteral("Credentials"), true);
    store.setPassphrase(QStringLiteral("ein anderer Satz"));
    QVERIFY(store.write(passwordRecord()));

    Credentials back;
    // The credentials still use the built-in phrase here, so they cannot open what the store wrote
    // with another one.
    QVERIFY(!FinoraCredentials().load(back));
    QVERIFY(cConfiguration::instance().setString(
        QStringLiteral("Passphrases"), QStringLiteral("CredentialStore"), QStringLiteral("ein anderer Satz")));
    QVERIFY(FinoraCredentials().load(back));
    QCOMPARE(back.password(), QStringLiteral("gehe!m €"));

    // The file is still enciphered with "ein anderer Satz". Clearing the store's own phrase must
    // not stop it from reading the file while that phrase is configured.
    store.setPassphrase(QString());
    QVERIFY(store.read(back));
    QCOMPARE(back.user(), QStringLiteral("Jörg Müller"));
}

void TestCredentialStore::unresolvedFolderWritesNothing()
{
    // The path is settled when the object is made, so the symbol is needed only for that moment.
    // It is restored before the first check, because a failed check leaves the function and would
    // spoil the tests after it.
    DirectorySymbols::setSymbol(QStringLiteral("COMPANY"), QStringLiteral("<UNDEFINED_SYMBOL>"));
    FinoraCredentials credentials;
    DirectorySymbols::setSymbol(QStringLiteral("COMPANY"), QStringLiteral("Finora"));
    QVERIFY(credentials.iniPath().isEmpty());
    QVERIFY(!credentials.save(passwordRecord()));
    Credentials back;
    QVERIFY(!credentials.load(back));
    // With an empty folder name a relative path would end up in the working directory.
    QVERIFY(!QFile::exists(QStringLiteral("FinoraCredentials.ini")));
}

// "kind" is either an octal mode or a word for a special setup. "told" is the beginning of the
// expected message, where %1 stands for the company folder above the credential folder.
void TestCredentialStore::aFolderOthersMayReachIsRefusedAndLeft_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("told");
    const QString enter
        = QStringLiteral("Den Ordner \"%1/FinoraCredentials\" dürfen auch andere Benutzerkonten öffnen.");
    QTest::newRow("open to others") << QStringLiteral("0755") << enter;
    QTest::newRow("open to another account's group") << QStringLiteral("other group") << enter;
    QTest::newRow("a link at its name") << QStringLiteral("link")
                                        << QStringLiteral("An der Stelle des Ordners \"%1/FinoraCredentials\" steht");
    QTest::newRow("in another user's folder")
        << QStringLiteral("other user") << QStringLiteral("Der Ordner \"%1\" gehört nicht Ihnen");
}

// The credentials' folder is had as every private folder of the user's: one that others may enter or
// change is refused and left as it is, never closed, as what another user put into it meanwhile would
// still be there. Nothing is written into it, even where root could, and the text names the folder and
// what to do.
void TestCredentialStore::aFolderOthersMayReachIsRefusedAndLeft()
{
    QFETCH(QString, kind);
    QFETCH(QString, told);
    const QString company = m_sandbox.filePath(QStringLiteral("local/Finora"));
    const QString folder = company + QStringLiteral("/FinoraCredentials");
    const QString target = m_sandbox.filePath(QStringLiteral("ziel"));
    // Runs on every way out, including a failed check and a skip. Ownership goes back first so
    // that the rest can be removed. A link is removed as a file before the recursive removal,
    // which would otherwise work on the folder it points to.
    const auto clear = qScopeGuard([&] {
        ::chown(QFile::encodeName(company).constData(), ::geteuid(), ::getegid());
        QFile::remove(folder);
        QDir(folder).removeRecursively();
        QDir(target).removeRecursively();
    });
    // Earlier tests have left a proper folder here. Removing one that does not exist counts as
    // success too.
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(QDir().mkpath(company));
    QVERIFY(QDir().mkpath(target));
    const QByteArray path = QFile::encodeName(folder);
    if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(target, folder));
    } else {
        QCOMPARE(::mkdir(path.constData(), 0700), 0);
        if (kind == QLatin1String("other user") || kind == QLatin1String("other group")) {
            // Giving a folder to another account needs root, so without it these two rows are
            // skipped.
            if (::geteuid() != 0)
                QSKIP("Only a privileged user can act as another user.");
            // For "other user" the company folder above changes hands while the credential folder
            // stays the user's own with mode 0700. For "other group" the credential folder keeps
            // its owner but gets a foreign group that may enter it.
            const bool byUser = kind == QLatin1String("other user");
            QCOMPARE(::chown(QFile::encodeName(byUser ? company : folder).constData(),
                         byUser ? otherUser().uid : ::geteuid(), otherUser().gid),
                0);
            // chmod() is not subject to the umask, unlike mkdir(), so the folder has exactly the
            // bits of the row.
            QCOMPARE(::chmod(path.constData(), byUser ? 0700 : 0770), 0);
        } else {
            // The text is read in base 8, so "0755" lets group and others list and enter the
            // folder.
            QCOMPARE(::chmod(path.constData(), mode_t(kind.toUInt(nullptr, 8))), 0);
        }
    }
    struct stat before
    { };
    // lstat() describes the link itself, where stat() would describe its target.
    QCOMPARE(::lstat(path.constData(), &before), 0);

    FinoraCredentials credentials;
    QVERIFY(credentials.iniPath().isEmpty());
    QVERIFY(!credentials.save(passwordRecord()));
    QVERIFY2(credentials.errorString().startsWith(told.arg(company)), qPrintable(credentials.errorString()));
    Credentials back;
    // A refused folder is an error for loading too, unlike a missing file, which reads as an empty
    // record.
    QVERIFY(!credentials.load(back));
    QVERIFY2(credentials.errorString().startsWith(told.arg(company)), qPrintable(credentials.errorString()));
    // Left as it was, and nothing in it or behind the link.
    struct stat after
    { };
    QCOMPARE(::lstat(path.constData(), &after), 0);
    // An unchanged mode shows that the folder was not quietly closed to others, and the owner must
    // be the same as well.
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_uid, before.st_uid);
    // Hidden entries count too, so a leftover temporary file with a leading dot would be noticed.
    QVERIFY(QDir(target).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    // Through the link this would list the target again, which has just been checked.
    if (kind != QLatin1String("link"))
        QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

QTEST_GUILESS_MAIN(TestCredentialStore)
#include "tst_credentialstore.moc"
