/*
 * Reads committed files with the current code and compares the outcome with values fixed here:
 * four cipher forms, the proxy settings and two kinds of credential record. initTestCase() runs
 * first and gives the settings store an application directory inside the sandbox. After that each
 * test takes the same path: with FINORA_WRITE_GOLDEN set it first writes its file from the fixed
 * values, then reads it just as a normal run does. The ini files are read from a sandbox copy, the
 * cipher files in place. Since the fixed values serve both writing and comparing, changing one
 * means writing its file anew.
 */
#include "cconfiguration.h"
#include "credentials.h"
#include "credentialstore.h"
#include "csettingsstore.h"
#include "directorysymbols.h"
#include "internetsettings.h"
#include "stringcipher.h"
#include "testsandbox.h"

#include <QFile>
#include <QTest>

// The enciphered values as they lie in users' files. The files in "data" were written once by this code
// and are committed: every form must still open with the pass phrases the settings default to, or
// every user's stored logins and proxy password become unreadable. A round trip alone would pass even
// when writer and reader change together.
//
// FINORA_WRITE_GOLDEN=1 writes the files anew: only for a deliberate change of a stored form.
class TestStoredFormats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cipherForms_data();
    void cipherForms();
    void proxyPassword();
    void credentialRecords_data();
    void credentialRecords();

private:
    // With FINORA_SOURCE_DIR unset the path starts at the root directory, and opening the file
    // fails.
    static QString dataPath(const QString& name)
    {
        return qEnvironmentVariable("FINORA_SOURCE_DIR") + QStringLiteral("/online/tests/data/") + name;
    }
    // Being set is what counts: a value of 0 or an empty one also turns writing on.
    static bool writingGolden() { return qEnvironmentVariableIsSet("FINORA_WRITE_GOLDEN"); }
    // A copy of the committed file in the sandbox, so that reading never changes it.
    QString copyOf(const QString& name);

    TestSandbox m_sandbox;
};

namespace {

// Byte 0x80 alone is not valid UTF-8, so the phrase is kept as bytes and not as a QString. The
// space after it also ends the hex escape, which would otherwise take in the digits that follow.
const QByteArray passphrase = "Geheimnis \x80 1252";
QString plainText()
{
    return QStringLiteral("Jörg Müller: gehe!m € 2024");
}
// The length is given because the first byte is zero: without it the array would end there and be
// empty. Three escaped bytes, a space, six letters and the line end make 11.
const QByteArray plainBytes = QByteArray("\x00\x01\xff Belege\n", 11);

Credentials passwordRecord()
{
    Credentials record(QString(), Credentials::AuthNotSet);
    record.setUserAndPassword(QStringLiteral("Jörg Müller"), QStringLiteral("gehe!m €"));
    return record;
}

Credentials codeFlowRecord()
{
    // The two raw literals join into one JSON object, so the comma ending the first half is part
    // of the data.
    return Credentials(QStringLiteral(R"({"context_id":"ctx","user":"Jörg Müller","pwd":"gehe!m €",)"
                                      R"("refresh_token":"refresh-token","auth_type":2})")
                           .toUtf8());
}

} // namespace

void TestStoredFormats::initTestCase()
{
    QVERIFY(m_sandbox.isValid());
    // Comes before init(), which gets a bare file name while the file lies in this directory.
    DirectorySymbols::setBaseDirectory(m_sandbox.filePath(QStringLiteral("app")));
    QVERIFY(m_sandbox.writeFile(QStringLiteral("app/VLMKonf.ini"), "[WebAPI]\n"));
    cSettingsStore::instance().setCacheEnabled(false);
    QVERIFY(cSettingsStore::instance().init(QStringLiteral("VLMKonf.ini")));
}

// An empty path means that reading or writing failed, and callers must check for it. A second copy
// of the same name replaces the first, as happens with the two credential rows.
QString TestStoredFormats::copyOf(const QString& name)
{
    QFile source(dataPath(name));
    if (!source.open(QIODevice::ReadOnly))
        return QString();
    if (!m_sandbox.writeFile(name, source.readAll()))
        return QString();
    return m_sandbox.filePath(name);
}

void TestStoredFormats::cipherForms_data()
{
    // The value both picks the branch in cipherForms() and names the file: "hex" gives
    // cipher-hex.txt. A form not named in a branch there is treated as raw bytes.
    QTest::addColumn<QString>("form");
    QTest::newRow("legacy text") << QStringLiteral("legacy");
    QTest::newRow("text") << QStringLiteral("text");
    QTest::newRow("bytes as hex") << QStringLiteral("hex");
    QTest::newRow("raw bytes") << QStringLiteral("raw");
}

void TestStoredFormats::cipherForms()
{
    QFETCH(QString, form);
    const QString name = QStringLiteral("cipher-%1.txt").arg(form);
    if (writingGolden()) {
        QByteArray cipher;
        if (form == QLatin1String("legacy"))
            cipher = encryptLegacyText(QStringLiteral("Jörg Müller: gehe!m € 2024"), passphrase).toLatin1();
        else if (form == QLatin1String("text"))
            cipher = encryptText(plainText(), passphrase).toLatin1();
        else if (form == QLatin1String("hex"))
            cipher = encryptBytesToHex(plainBytes, passphrase).toLatin1();
        else
            cipher = encryptBytes(plainBytes, passphrase);
        // The file closes at the end of this block, which flushes it before it is opened again for
        // reading below.
        QFile file(dataPath(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(cipher) == cipher.size());
    }
    QFile file(dataPath(name));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QByteArray stored = file.readAll();
    QVERIFY(!stored.isEmpty());
    if (form == QLatin1String("legacy")) {
        QCOMPARE(decryptLegacyText(QString::fromLatin1(stored), passphrase), plainText());
    } else if (form == QLatin1String("text")) {
        QCOMPARE(decryptText(QString::fromLatin1(stored), passphrase), plainText());
        // A wrong pass phrase must give an empty text, not garbage.
        QCOMPARE(decryptText(QString::fromLatin1(stored), "anderes"), QString());
    } else if (form == QLatin1String("hex")) {
        QCOMPARE(decryptHexToBytes(QString::fromLatin1(stored), passphrase), plainBytes);
    } else {
        QCOMPARE(decryptBytes(stored, passphrase), plainBytes);
    }
}

void TestStoredFormats::proxyPassword()
{
    const QString name = QStringLiteral("InternetSettings.ini");
    if (writingGolden()) {
        // Starts from nothing, so entries of an earlier file cannot survive in the new one.
        QFile::remove(dataPath(name));
        InternetSettings settings(dataPath(name));
        settings.m_useProxy = true;
        settings.m_proxyServer = QStringLiteral("proxy.example.de");
        settings.m_proxyPort = 3128;
        settings.m_proxyUser = QStringLiteral("müller");
        settings.m_proxyPassword = QStringLiteral("Pässwort €1");
        QVERIFY(settings.save());
    }
    const QString path = copyOf(name);
    QVERIFY(!path.isEmpty());
    const InternetSettings settings(path);
    QVERIFY(settings.m_useProxy);
    QCOMPARE(settings.m_proxyServer, QStringLiteral("proxy.example.de"));
    QCOMPARE(settings.m_proxyPort, 3128);
    QCOMPARE(settings.m_proxyUser, QStringLiteral("müller"));
    QCOMPARE(settings.m_proxyPassword, QStringLiteral("Pässwort €1"));
}

void TestStoredFormats::credentialRecords_data()
{
    QTest::addColumn<bool>("passwordMode");
    QTest::addColumn<QString>("group");
    // Both rows use the same ini file and differ in the group. The file is not removed before
    // writing, so the second row has to leave the group of the first intact.
    QTest::newRow("password form") << true << QStringLiteral("Credentials");
    QTest::newRow("record form") << false << QStringLiteral("Finora");
}

void TestStoredFormats::credentialRecords()
{
    QFETCH(bool, passwordMode);
    QFETCH(QString, group);
    const QString name = QStringLiteral("FinoraCredentials.ini");
    const Credentials expected = passwordMode ? passwordRecord() : codeFlowRecord();
    if (writingGolden()) {
        CredentialStore store(dataPath(name), group, passwordMode);
        QVERIFY(store.write(expected));
    }
    const QString path = copyOf(name);
    QVERIFY(!path.isEmpty());
    CredentialStore store(path, group, passwordMode);
    Credentials read;
    QVERIFY2(store.read(read), qPrintable(store.errorString()));
    // User and password are compared with literals, so a change in how Credentials itself takes
    // them in cannot shift both sides at once.
    QCOMPARE(read.user(), QStringLiteral("Jörg Müller"));
    QCOMPARE(read.password(), QStringLiteral("gehe!m €"));
    QCOMPARE(read.state(), expected.state());
    QCOMPARE(read.refreshToken(), expected.refreshToken());
}

QTEST_GUILESS_MAIN(TestStoredFormats)
#include "tst_storedformats.moc"
