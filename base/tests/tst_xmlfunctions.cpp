#include "testsandbox.h"
#include "xmlfunctions.h"

#include <QDomDocument>
#include <QTest>

class TestXmlFunctions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadsFileInDeclaredCodePage1252();
    void loadsUtf8File();
    void loadReportsMissingAndBrokenFiles();
    void savesWithIndentationAndReportsFailure();
    // Qt Test pairs this slot with the one of the same name without _data and runs that one once
    // per row.
    void findsDeclarationAndEncoding_data();
    void findsDeclarationAndEncoding();
    void rewritesEncoding();
    void encodesAndDecodesWithDeclaredCodec();
    void refusesUnknownOrMissingCodec();
};

void TestXmlFunctions::loadsFileInDeclaredCodePage1252()
{
    TestSandbox sandbox;
    // Byte 0xE4 is "ä" in both Latin-1 and code page 1252, but 0x80 is the euro sign only in the
    // latter, so the price shows which of the two tables was used.
    QVERIFY(sandbox.writeFile(QStringLiteral("images.xml"),
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<images><image name=\"B\xE4r\" price=\"5 "
        "\x80\"/></images>\n"));
    QDomDocument document;
    // The old text is there to show that a successful load clears the error.
    QString error = QStringLiteral("alt");
    QVERIFY(FileFunctions::declaresCp1252(sandbox.filePath(QStringLiteral("images.xml"))));
    QVERIFY(FileFunctions::loadXmlDocument(sandbox.filePath(QStringLiteral("images.xml")), document, error));
    QVERIFY(error.isEmpty());
    const QDomElement image = document.documentElement().firstChildElement(QStringLiteral("image"));
    QCOMPARE(image.attribute(QStringLiteral("name")), QStringLiteral("B\u00e4r"));
    QCOMPARE(image.attribute(QStringLiteral("price")), QStringLiteral("5 \u20ac"));
}

void TestXmlFunctions::loadsUtf8File()
{
    TestSandbox sandbox;
    // The literal is split before "e" because a \x escape takes in every hex digit that follows;
    // joined, "\x9Fe" would be read as one number.
    QVERIFY(sandbox.writeFile(QStringLiteral("SizeMapping.xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sizes><size name=\"Gr\xC3\xB6\xC3\x9F"
        "e\"/></sizes>\n"));
    QDomDocument document;
    QString error;
    QVERIFY(!FileFunctions::declaresCp1252(sandbox.filePath(QStringLiteral("SizeMapping.xml"))));
    QVERIFY(FileFunctions::loadXmlDocument(sandbox.filePath(QStringLiteral("SizeMapping.xml")), document, error));
    QCOMPARE(document.documentElement().firstChildElement().attribute(QStringLiteral("name")),
        QStringLiteral("Gr\u00f6\u00dfe"));
}

void TestXmlFunctions::loadReportsMissingAndBrokenFiles()
{
    TestSandbox sandbox;
    QDomDocument document;
    QString error;
    // No file of this name is written, so opening it fails before any parsing starts; the message
    // must end with the full path.
    const QString missing = sandbox.filePath(QStringLiteral("fehlt.xml"));
    QVERIFY(!FileFunctions::loadXmlDocument(missing, document, error));
    QCOMPARE(error, QStringLiteral("Datei kann nicht zum Lesen geöffnet werden: ") + missing);
    QVERIFY(!FileFunctions::declaresCp1252(missing));

    QVERIFY(sandbox.writeFile(QStringLiteral("kaputt.xml"), "<a>\n  <b></a>\n"));
    const QString broken = sandbox.filePath(QStringLiteral("kaputt.xml"));
    QVERIFY(!FileFunctions::loadXmlDocument(broken, document, error));
    const QString start
        = QStringLiteral("Fehler beim Parsen von: ") + broken + QStringLiteral("\n(Zeile: 2 - Spalte: ");
    // Only the text up to the column is fixed. The column and the parser's own message come from
    // Qt, so the lines below just check that a number and some message follow.
    QVERIFY2(error.startsWith(start), qPrintable(error));
    const QString rest = error.mid(start.size());
    // A position above 0 means that at least one character stands between "Spalte: " and the
    // closing bracket.
    const qsizetype close = rest.indexOf(QStringLiteral(")\n"));
    QVERIFY(close > 0);
    bool isNumber = false;
    rest.left(close).toInt(&isNumber);
    QVERIFY(isNumber);
    // The 2 skips the bracket and the line break, leaving the parser's message.
    QVERIFY(!rest.mid(close + 2).isEmpty());
}

void TestXmlFunctions::savesWithIndentationAndReportsFailure()
{
    TestSandbox sandbox;
    QDomDocument document;
    QString error;
    QVERIFY(document.setContent(QStringLiteral("<a><b><c/></b></a>")));
    const QString path = sandbox.filePath(QStringLiteral("neu.xml"));
    QVERIFY(FileFunctions::saveXmlDocument(path, document, error));
    QVERIFY(error.isEmpty());
    // Each level is indented by one space and the text ends with a line break.
    QCOMPARE(sandbox.readFile(QStringLiteral("neu.xml")), QByteArray("<a>\n <b>\n  <c/>\n </b>\n</a>\n"));

    // "datei" is a regular file, so a path that uses it as a folder cannot be opened for writing.
    QVERIFY(sandbox.writeFile(QStringLiteral("datei"), "x"));
    const QString blocked = sandbox.filePath(QStringLiteral("datei/neu.xml"));
    QVERIFY(!FileFunctions::saveXmlDocument(blocked, document, error));
    QCOMPARE(error, QStringLiteral("Datei kann nicht zum Schreiben geöffnet werden: ") + blocked);
}

void TestXmlFunctions::findsDeclarationAndEncoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("declaration");
    QTest::addColumn<QString>("encoding");
    QTest::newRow("double quotes") << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>")
                                   << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")
                                   << QStringLiteral("UTF-8");
    // Blanks between the equals sign and the opening quote are skipped, and single quotes count
    // like double ones.
    QTest::newRow("single quotes and blanks")
        << QStringLiteral("<?xml version='1.0' encoding=  'ISO-8859-1' ?>\n<a/>")
        << QStringLiteral("<?xml version='1.0' encoding=  'ISO-8859-1' ?>") << QStringLiteral("ISO-8859-1");
    QTest::newRow("no encoding") << QStringLiteral("<?xml version=\"1.0\"?><a/>")
                                 << QStringLiteral("<?xml version=\"1.0\"?>") << QString();
    // The declaration is still found by its "?>", but a value without a closing quote gives no
    // encoding.
    QTest::newRow("unclosed quote") << QStringLiteral("<?xml encoding=\"UTF-8?>")
                                    << QStringLiteral("<?xml encoding=\"UTF-8?>") << QString();
    // A "?>" in front of "<?xml" gives an empty declaration, even though a complete one follows
    // it.
    QTest::newRow("end at the start") << QStringLiteral("?><?xml encoding=\"UTF-8\"?>") << QString() << QString();
    QTest::newRow("no declaration") << QStringLiteral("<a encoding=\"UTF-8\"/>") << QString() << QString();
    // Nothing but the end of the declaration follows the equals sign, so the search for a quote
    // must stop without a result.
    QTest::newRow("attribute at the end")
        << QStringLiteral("<?xml encoding=?>") << QStringLiteral("<?xml encoding=?>") << QString();
}

void TestXmlFunctions::findsDeclarationAndEncoding()
{
    QFETCH(QString, text);
    QFETCH(QString, declaration);
    QFETCH(QString, encoding);
    QCOMPARE(FileFunctions::xmlDeclaration(text), declaration);
    // The rows hold only ASCII, so the byte overloads must give the same answers as the text
    // overloads.
    QCOMPARE(FileFunctions::xmlDeclaration(text.toLatin1()), declaration);
    QCOMPARE(FileFunctions::declaredEncoding(text), encoding);
    QCOMPARE(FileFunctions::declaredEncoding(text.toLatin1()), encoding);
}

void TestXmlFunctions::rewritesEncoding()
{
    const QString latin = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\u00e4</a>");
    QString xml = latin;
    // False here means that nothing changed, because the wanted encoding is already declared.
    QVERIFY(!FileFunctions::replaceXmlEncoding(xml, QStringLiteral("ISO-8859-1")));
    QCOMPARE(xml, latin);
    // Only the name in the declaration changes; the "ä" stays the same character, since this works
    // on text and not on bytes.
    QVERIFY(FileFunctions::replaceXmlEncoding(xml, QStringLiteral("UTF-8")));
    QCOMPARE(xml, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\u00e4</a>"));
    QString plain = QStringLiteral("<a/>");
    QVERIFY(!FileFunctions::replaceXmlEncoding(plain, QStringLiteral("UTF-8")));

    // The result has both a UTF-8 declaration and UTF-8 bytes, whether the input declared
    // ISO-8859-1 or, as in the next line, already UTF-8.
    QCOMPARE(FileFunctions::xmlToUtf8(latin), xml.toUtf8());
    QCOMPARE(FileFunctions::xmlToUtf8(xml), xml.toUtf8());
    // Without a declaration there is no encoding to replace, and the answer is empty bytes.
    QVERIFY(FileFunctions::xmlToUtf8(QStringLiteral("<a>\u00e4</a>")).isEmpty());
}

void TestXmlFunctions::encodesAndDecodesWithDeclaredCodec()
{
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\u00e4</a>");
    const QByteArray bytes = FileFunctions::encodeXml(xml);
    // In ISO-8859-1 the "ä" is the single byte 0xE4, where UTF-8 would need 0xC3 0xA4.
    QCOMPARE(bytes, QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE4</a>"));
    QString text;
    QVERIFY(FileFunctions::decodeXml(bytes, text));
    QCOMPARE(text, xml);
    QCOMPARE(FileFunctions::decodeXml(bytes), xml);

    // Bytes without a declaration are decoded as UTF-8, the default of XML. Encoding is stricter:
    // text without a declaration yields nothing, as the next test checks.
    QVERIFY(FileFunctions::decodeXml(QByteArray("<a>\xC3\xA4</a>"), text));
    QCOMPARE(text, QStringLiteral("<a>\u00e4</a>"));
    // The byte 0xFF never occurs in UTF-8, so decoding must report failure.
    QVERIFY(!FileFunctions::decodeXml(QByteArray("<?xml encoding=\"UTF-8\"?><a>\xFF</a>"), text));
}

void TestXmlFunctions::refusesUnknownOrMissingCodec()
{
    QVERIFY(FileFunctions::encodeXml(QStringLiteral("<a/>")).isEmpty());
    const QString unknown = QStringLiteral("<?xml version=\"1.0\" encoding=\"no-such-codec\"?><a/>");
    QVERIFY(FileFunctions::encodeXml(unknown).isEmpty());
    // A failed decode must also empty the output, so that no caller goes on with the old text.
    QString text = QStringLiteral("alt");
    QVERIFY(!FileFunctions::decodeXml(unknown.toLatin1(), text));
    QVERIFY(text.isEmpty());
}

QTEST_GUILESS_MAIN(TestXmlFunctions)
#include "tst_xmlfunctions.moc"
