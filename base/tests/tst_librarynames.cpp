#include "crossplatformapi.h"
#include "filefunctions.h"
#include "stringfunctions.h"

#include <QTest>

// The names under which the hub and the libraries reach functions of the base library that the
// library itself names differently.
class TestLibraryNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answerAsTheFunctionsTheyName();
};

void TestLibraryNames::answerAsTheFunctionsTheyName()
{
    QVERIFY(FileFunctions::indexOfInvalidChar(QStringLiteral("Beleg 2025")));
    QVERIFY(!FileFunctions::indexOfInvalidChar(QStringLiteral("a?b")));

    const std::string path = "/tmp/Belege f\xFCr 2025";
    QCOMPARE(CrossPlatformApi::toNativeFileName(path), CrossPlatformApi::toNativePath(path));

    QVERIFY(StringFunctions::isValidUtf8(""));
    QVERIFY(StringFunctions::isValidUtf8("\xC3\xA4"));
    QVERIFY(!StringFunctions::isValidUtf8("\xC3"));
    QCOMPARE(StringFunctions::utf8ToCp1252("\xE2\x82\xAC \xC3\xA4\xF0\x9F\x98\x80"), std::string("\x80 \xE4"));
}

QTEST_GUILESS_MAIN(TestLibraryNames)
#include "tst_librarynames.moc"
