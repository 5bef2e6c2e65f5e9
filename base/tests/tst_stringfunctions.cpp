/*
 * Checks the text helpers in StringFunctions by calling them with fixed input and comparing the
 * results exactly, including return flags, output parameters and texts changed in place. Three of
 * the tests are table-driven: a function whose name ends in _data fills named rows, and the
 * matching test runs once per row and fetches the columns by name. The other tests state input and
 * expected result side by side. Apart from one environment variable, which its test sets and
 * removes again, the tests share no state and do not depend on their order.
 */
#include "stringfunctions.h"

#include <QTest>
#include <QTimeZone>

#include <string>

// Qt Test finds the private slots through the meta-object and runs them in order of declaration. A
// slot named like a test plus _data is not run as a test but called first to build its table, so
// both names must be changed together.
class TestStringFunctions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void conversions();
    void decodeByName();
    void toIntLikeAtoi_data();
    void toIntLikeAtoi();
    void formatsEightBitText();
    void formatsLongResultsInFull();
    void comparesWithoutCase();
    void countsOccurrences();
    void trimChar_data();
    void trimChar();
    void editing();
    void expandsEnvironmentVariable();
    void xmlElements();
    void takeBetween_data();
    void takeBetween();
    void highlighting();
    void emptyTermsChangeNothing();
};

void TestStringFunctions::conversions()
{
    // Berlin is one hour ahead of UTC in March, so 13:34 becomes 12:34. The July value is two
    // hours ahead, which also moves the date: 00:00:01 on 1 July becomes 22:00:01 on 30 June.
    const QDateTime berlin(QDate(2025, 3, 1), QTime(13, 34, 56, 789), QTimeZone("Europe/Berlin"));
    QCOMPARE(StringFunctions::toIsoUtcString(berlin), QStringLiteral("2025-03-01T12:34:56.789Z"));
    const QDateTime summer(QDate(2025, 7, 1), QTime(0, 0, 1, 5), QTimeZone("Europe/Berlin"));
    QCOMPARE(StringFunctions::toIsoUtcString(summer), QStringLiteral("2025-06-30T22:00:01.005Z"));
    // isNull is stricter than a comparison with QString(), which an empty but non-null string
    // would pass as well.
    QVERIFY(StringFunctions::toIsoUtcString(QDateTime()).isNull());

    // The hex form has one byte per character here, e4 for the umlaut, whereas percentEncode below
    // works on UTF-8 and yields the two bytes C3 A4.
    QCOMPARE(StringFunctions::toHex(QStringLiteral("A\u00e4")), QStringLiteral("41e4"));
    QCOMPARE(StringFunctions::percentEncode(QStringLiteral("a b&\u00e4~-._")), QStringLiteral("a%20b%26%C3%A4~-._"));
    QCOMPARE(StringFunctions::number(-42), QStringLiteral("-42"));
    // Text that is not hexadecimal gives the largest 32-bit value, while an invalid single digit
    // gives 0 in hexDigitValue.
    QCOMPARE(StringFunctions::hexToUInt(QStringLiteral("zz")), 4294967295U);
    QCOMPARE(StringFunctions::hexToUInt(QStringLiteral("fF10")), 0xFF10U);
    QCOMPARE(StringFunctions::hexDigitValue('g'), 0U);
    QCOMPARE(StringFunctions::hexDigitValue('7'), 7U);
    QCOMPARE(StringFunctions::hexDigitValue('b'), 11U);
    QCOMPARE(StringFunctions::hexDigitValue('F'), 15U);
    QCOMPARE(StringFunctions::germanLocale().toString(1234.5, 'f', 2), QStringLiteral("1.234,50"));
    // Comparing addresses shows that both calls return a reference to the same locale object, not
    // one built per call.
    QCOMPARE(&StringFunctions::germanLocale(), &StringFunctions::germanLocale());
}

void TestStringFunctions::decodeByName()
{
    QCOMPARE(StringFunctions::decode(QByteArray("\xC3\xA4"), QStringLiteral("UTF-8")), QStringLiteral("\u00e4"));
    // Byte 0x80 is the euro sign in CP1252 but a control character in ISO-8859-1, so this input
    // tells the two codecs apart.
    QCOMPARE(StringFunctions::decode(QByteArray("\x80\xE4"), QStringLiteral("CP1252")), QStringLiteral("\u20ac\u00e4"));
    QCOMPARE(StringFunctions::decode(QByteArray("\xE4"), QStringLiteral("ISO-8859-1")), QStringLiteral("\u00e4"));
    // The expected warning must be announced before the call that causes it. The test also fails
    // if no matching warning arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unknown codec"));
    QCOMPARE(StringFunctions::decode(QByteArray("abc"), QStringLiteral("no-such-codec")), QString());
}

void TestStringFunctions::toIntLikeAtoi_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("plain") << "42" << 42;
    // Leading blanks and tabs are skipped, a sign is accepted and reading stops at the first
    // non-digit, so the trailing letters do no harm.
    QTest::newRow("blanks and sign") << " \t-17abc" << -17;
    QTest::newRow("plus") << "+5" << 5;
    QTest::newRow("no digits") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("sign only") << "-" << 0;
    // Values beyond the int range are clamped to its limit instead of wrapping round.
    QTest::newRow("too large") << "99999999999" << 2147483647;
    // Written as a subtraction because 2147483648 does not fit into an int, so negating that
    // literal would not be an int expression.
    QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1);
}

void TestStringFunctions::toIntLikeAtoi()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(StringFunctions::toInt(text), expected);
}

void TestStringFunctions::formatsEightBitText()
{
    // 2.25 is exactly representable in binary, so rounding to one decimal is a tie that goes to
    // the even digit, 2.2. Width 5 with zero padding then makes it 002.2.
    QCOMPARE(StringFunctions::format("%s: %d von %05.1f", "Beleg", 3, 2.25), QStringLiteral("Beleg: 3 von 002.2"));
    // Eight-bit arguments are read as CP1252: 0xFC becomes the u umlaut and 0x80 the euro sign.
    QCOMPARE(StringFunctions::format("%s", "Geb\xFChr \x80"), QStringLiteral("Geb\u00fchr \u20ac"));
    QCOMPARE(StringFunctions::format("%s", ""), QString());
}

void TestStringFunctions::formatsLongResultsInFull()
{
    const std::string exact(16383, 'a');
    QCOMPARE(StringFunctions::format("%s", exact.c_str()).size(), qsizetype(16383));
    const std::string longer(40000, 'b');
    // The two brackets add to the 40000 letters, hence 40002. Checking both ends as well as the
    // size shows that the tail is neither cut off nor replaced.
    const QString formatted = StringFunctions::format("<%s>", longer.c_str());
    QCOMPARE(formatted.size(), qsizetype(40002));
    QVERIFY(formatted.startsWith(QStringLiteral("<bbb")));
    QVERIFY(formatted.endsWith(QStringLiteral("bbb>")));
}

void TestStringFunctions::comparesWithoutCase()
{
    QCOMPARE(StringFunctions::compareNoCase(QStringLiteral("\u00c4rger"), QStringLiteral("\u00e4RGER")), 0);
    QVERIFY(StringFunctions::compareNoCase(QStringLiteral("a"), QStringLiteral("B")) < 0);
    // The eight-bit overload must fold umlauts too: 0xC4 and 0xE4 are the upper and lower case of
    // the same letter, which ASCII-only folding would treat as different.
    QCOMPARE(StringFunctions::compareNoCase("\xC4rger", "\xE4RGER"), 0);
    QVERIFY(StringFunctions::compareNoCase(std::string("b"), std::string("A")) > 0);
    QVERIFY(StringFunctions::equalsNoCase(QStringLiteral("Beleg"), QStringLiteral("BELEG")));
    QVERIFY(!StringFunctions::differsNoCase("\xD6l", "\xF6L"));
    QVERIFY(StringFunctions::differsNoCase(std::string("a"), std::string("b")));
    QVERIFY(StringFunctions::equalsCharNoCase('q', 'Q'));
    QVERIFY(!StringFunctions::equalsCharNoCase('q', 'r'));
    QVERIFY(StringFunctions::containsNoCase(QStringLiteral("Steuerfall"), QStringLiteral("FALL")));
    QVERIFY(!StringFunctions::containsNoCase(QStringLiteral("Steuerfall"), QStringLiteral("Falle")));
    // The search starts at index 2 and so passes over the b at index 1. The result 4 is still
    // counted from the beginning of the text, not from the start index.
    QCOMPARE(StringFunctions::indexOfNoCase(QStringLiteral("abcABC"), QStringLiteral("b"), 2), 4);
    QCOMPARE(StringFunctions::indexOfNoCase(QStringLiteral("abc"), QStringLiteral("x")), -1);
    QVERIFY(StringFunctions::isEmpty(QString()));
    QVERIFY(!StringFunctions::isEmpty(QStringLiteral(" ")));
}

void TestStringFunctions::countsOccurrences()
{
    QCOMPARE(StringFunctions::countOccurrences(QStringLiteral("aAaA"), QStringLiteral("aa")), 2U);
    // Matches do not overlap: after the hit at index 0 the search goes on at index 2, where only
    // one letter is left.
    QCOMPARE(StringFunctions::countOccurrences(QStringLiteral("aaa"), QStringLiteral("aa")), 1U);
    // The last argument is the start index. Starting at 1 misses the word at index 0 and leaves
    // the two at 6 and 12.
    QCOMPARE(StringFunctions::countOccurrences(QStringLiteral("Beleg beleg BELEG"), QStringLiteral("beleg"), 1), 2U);
    QCOMPARE(StringFunctions::countOccurrences(QStringLiteral("abc"), QStringLiteral("x")), 0U);
    // The counts come back in the order of the search terms, with 0 for a term that does not
    // occur.
    QCOMPARE(StringFunctions::countOccurrencesEach(
                 QStringLiteral("Rechnung Quittung rechnung"), { "RECHNUNG", "quittung", "Beleg" }, 0),
        QList<int>({ 2, 1, 0 }));
}

void TestStringFunctions::trimChar_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("character");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");
    // Mode 0 trims on the left, 1 on the right and 2 on both sides.
    QTest::newRow("left") << "--a--" << QChar('-') << 0 << "a--";
    QTest::newRow("right") << "--a--" << QChar('-') << 1 << "--a";
    QTest::newRow("both") << "--a--" << QChar('-') << 2 << "a";
    // A text made up only of the trimmed character keeps one of them in modes 0 and 2, but becomes
    // empty in mode 1.
    QTest::newRow("all left") << "xxx" << QChar('x') << 0 << "x";
    QTest::newRow("all right") << "xxx" << QChar('x') << 1 << "";
    QTest::newRow("all both") << "xxx" << QChar('x') << 2 << "x";
    QTest::newRow("single left") << "x" << QChar('x') << 0 << "x";
    QTest::newRow("nothing to trim") << "abc" << QChar('x') << 2 << "abc";
    // A mode outside 0 to 2 gives an empty result, even for text with nothing to trim, as the next
    // row shows.
    QTest::newRow("other mode") << "--a--" << QChar('-') << 3 << "";
    QTest::newRow("negative mode") << "a" << QChar('-') << -1 << "";
    QTest::newRow("empty") << "" << QChar('-') << 3 << "";
}

void TestStringFunctions::trimChar()
{
    QFETCH(QString, text);
    QFETCH(QChar, character);
    QFETCH(int, mode);
    QFETCH(QString, expected);
    QCOMPARE(StringFunctions::trimChar(text, character, mode), expected);
}

void TestStringFunctions::editing()
{
    QString left = QStringLiteral("unchanged");
    QString right = QStringLiteral("unchanged");
    // The split is made at the first separator, so the second equals sign stays in the right part.
    QVERIFY(StringFunctions::splitAt(QStringLiteral("key=value=x"), QChar('='), left, right));
    QCOMPARE(left, QStringLiteral("key"));
    QCOMPARE(right, QStringLiteral("value=x"));
    QVERIFY(!StringFunctions::splitAt(QStringLiteral("key"), QStringLiteral("=="), left, right));
    QCOMPARE(left, QStringLiteral("key"));
    QVERIFY(StringFunctions::splitAt(QStringLiteral("a::b"), QStringLiteral("::"), left, right));
    QCOMPARE(right, QStringLiteral("b"));

    QString text = QStringLiteral("a-b-c");
    // Replacing a text by itself reports false.
    QVERIFY(!StringFunctions::replaceAll(text, QStringLiteral("-"), QStringLiteral("-")));
    QVERIFY(StringFunctions::replaceAll(text, QStringLiteral("-"), QStringLiteral("+")));
    QCOMPARE(text, QStringLiteral("a+b+c"));
    // True from replaceAll does not mean that something was changed: the text has no x and stays
    // as it was. replaceFirst below reports false in the same situation.
    QVERIFY(StringFunctions::replaceAll(text, QStringLiteral("x"), QStringLiteral("y")));
    QCOMPARE(text, QStringLiteral("a+b+c"));
    QVERIFY(!StringFunctions::replaceFirst(text, QStringLiteral("x"), QStringLiteral("y")));
    QVERIFY(!StringFunctions::replaceFirst(text, QStringLiteral("+"), QStringLiteral("+")));
    QVERIFY(StringFunctions::replaceFirst(text, QStringLiteral("+"), QStringLiteral("--")));
    QCOMPARE(text, QStringLiteral("a--b+c"));
    // The search is case-sensitive, so the lower-case a at the start is not a match.
    QVERIFY(!StringFunctions::replaceFirst(text, QStringLiteral("A"), QStringLiteral("x")));

    text = QStringLiteral("C:\\Belege/2025:neu");
    // The second argument is a set of single characters, not a phrase. The adjacent colon and
    // backslash are replaced separately and give two underscores.
    StringFunctions::replaceChars(text, QStringLiteral("\\/:"), QChar('_'));
    QCOMPARE(text, QStringLiteral("C__Belege_2025_neu"));

    // The emoji takes two UTF-16 units. Reversing unit by unit would swap them and leave an
    // invalid pair, so they have to move together.
    text = QStringLiteral("ab\U0001F600c");
    StringFunctions::reverse(text);
    QCOMPARE(text, QStringLiteral("c\U0001F600ba"));

    QCOMPARE(StringFunctions::padOrCut(QStringLiteral("abc"), 5, QChar('*')), QStringLiteral("abc**"));
    QCOMPARE(StringFunctions::padOrCut(QStringLiteral("abc"), 2, QChar('*')), QStringLiteral("ab"));
    QCOMPARE(StringFunctions::padOrCut(QStringLiteral("abc"), 0, QChar('*')), QString());
    QCOMPARE(StringFunctions::leftOfChar(QStringLiteral("name.ini.bak"), QChar('.')), QStringLiteral("name"));
    QCOMPARE(StringFunctions::leftOfChar(QStringLiteral("name"), QChar('.')), QStringLiteral("name"));

    // A carriage return followed by a line feed counts as one break, while the opposite order
    // before the e counts as two.
    QCOMPARE(StringFunctions::toHtmlLineBreaks(QStringLiteral("a\r\nb\nc\rd\n\re")),
        QStringLiteral("a<br>b<br>c<br>d<br><br>e"));
    QCOMPARE(StringFunctions::toHtmlLineBreaks(std::string("Geb\xFChr\r\n")), QStringLiteral("Geb\u00fchr<br>"));
}

void TestStringFunctions::expandsEnvironmentVariable()
{
    const QByteArray name = "FINORA_TEST_VARIABLE";
    qputenv(name, QByteArray("/tmp/j\xC3\xBCrgen"));
    QString text = QStringLiteral("%FINORA_TEST_VARIABLE%\\x %FINORA_TEST_VARIABLE%");
    // Each call expands just the first placeholder, so a caller has to repeat it until it returns
    // false. Here the third call finds nothing left.
    QVERIFY(StringFunctions::expandEnvironmentVariable(text));
    QCOMPARE(text, QStringLiteral("/tmp/j\u00fcrgen\\x %FINORA_TEST_VARIABLE%"));
    QVERIFY(StringFunctions::expandEnvironmentVariable(text));
    QVERIFY(!StringFunctions::expandEnvironmentVariable(text));

    // A variable that is set but empty still counts as found: its placeholder is replaced by
    // nothing and the call reports true.
    qputenv(name, QByteArray());
    text = QStringLiteral("a%FINORA_TEST_VARIABLE%b");
    QVERIFY(StringFunctions::expandEnvironmentVariable(text));
    QCOMPARE(text, QStringLiteral("ab"));
    // This must come before the list below, whose second entry relies on the variable no longer
    // being set.
    qunsetenv(name);

    const QStringList untouched { QStringLiteral("%%"), QStringLiteral("%FINORA_TEST_VARIABLE%"),
        QStringLiteral("100 %"), QString() };
    for (const QString& original : untouched) {
        text = original;
        QVERIFY2(!StringFunctions::expandEnvironmentVariable(text), qPrintable(original));
        QCOMPARE(text, original);
    }
}

void TestStringFunctions::xmlElements()
{
    int elementStart = -1;
    int innerStart = -1;
    int innerEnd = -1;
    int elementEnd = -1;
    const QString document = QStringLiteral("x<Name id=\"1\">Wert</NAME>y");
    QVERIFY(StringFunctions::findXmlElement(
        document, QStringLiteral("name"), elementStart, innerStart, innerEnd, elementEnd));
    // The end positions are exclusive. The opening tag fills indexes 1 to 13, the text 14 to 17
    // and the closing tag 18 to 24, so the element ends at 25.
    QCOMPARE(elementStart, 1);
    QCOMPARE(innerStart, 14);
    QCOMPARE(innerEnd, 18);
    QCOMPARE(elementEnd, 25);
    QCOMPARE(StringFunctions::xmlElementText(document, QStringLiteral("name")), QStringLiteral("Wert"));

    // The opening tag is found by its start: "<ab>" opens an element "a".
    QCOMPARE(StringFunctions::xmlElementText(QStringLiteral("<ab>1</ab><a>2</a>"), QStringLiteral("a")),
        QStringLiteral("1</ab><a>2"));

    // In the third entry the first closing bracket belongs to the end tag, so no end tag follows
    // the opening one. In the fourth the end tag comes before the start.
    const QStringList missing { QString(), QStringLiteral("<a>1"), QStringLiteral("<a 1</a>"), QStringLiteral("</a><a"),
        QStringLiteral("<b>1</b>") };
    for (const QString& text : missing)
        QVERIFY2(StringFunctions::xmlElementText(text, QStringLiteral("a")).isEmpty(), qPrintable(text));
    QVERIFY(StringFunctions::xmlElementText(document, QString()).isEmpty());

    QString text = document;
    // Returns the inner text but cuts the whole element, tags included, out of the variable passed
    // in.
    QCOMPARE(StringFunctions::takeXmlElement(text, QStringLiteral("NAME")), QStringLiteral("Wert"));
    QCOMPARE(text, QStringLiteral("xy"));
    QCOMPARE(StringFunctions::takeXmlElement(text, QStringLiteral("NAME")), QString());
    QCOMPARE(text, QStringLiteral("xy"));

    text = document;
    // Only the inner text is exchanged; the attribute and the differing case of the two tags
    // remain.
    QVERIFY(StringFunctions::replaceXmlElementText(text, QStringLiteral("name"), QStringLiteral("Neu")));
    QCOMPARE(text, QStringLiteral("x<Name id=\"1\">Neu</NAME>y"));
    QVERIFY(!StringFunctions::replaceXmlElementText(text, QStringLiteral("other"), QStringLiteral("Neu")));
}

void TestStringFunctions::takeBetween_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("startMarker");
    QTest::addColumn<QString>("endMarker");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("rest");
    QTest::newRow("markers") << "a[[inner]]b"
                             << "[["
                             << "]]"
                             << "inner"
                             << "ab";
    QTest::newRow("any case") << "x<B>fett</b>y"
                              << "<b>"
                              << "</B>"
                              << "fett"
                              << "xy";
    // An empty start marker means that the text is taken from the very beginning.
    QTest::newRow("no start marker") << "inner]]b"
                                     << ""
                                     << "]]"
                                     << "inner"
                                     << "b";
    // If either marker is missing, nothing is taken and the text stays complete, including the
    // marker that was found.
    QTest::newRow("start missing") << "a inner]]"
                                   << "[["
                                   << "]]"
                                   << ""
                                   << "a inner]]";
    QTest::newRow("end missing") << "a[[inner"
                                 << "[["
                                 << "]]"
                                 << ""
                                 << "a[[inner";
    // The end marker also occurs inside the start marker, at index 1. It is searched for only
    // after the start marker, so the match is at index 6 and the text between is taken from index
    // 3.
    QTest::newRow("end inside start") << "<b>x</b>"
                                      << "<b>"
                                      << "b>"
                                      << "x</"
                                      << "";
}

void TestStringFunctions::takeBetween()
{
    QFETCH(QString, text);
    QFETCH(QString, startMarker);
    QFETCH(QString, endMarker);
    QFETCH(QString, expected);
    QFETCH(QString, rest);
    // The call shortens the fetched text in place, so the rest can be compared only afterwards.
    QCOMPARE(StringFunctions::takeBetween(text, startMarker, endMarker), expected);
    QCOMPARE(text, rest);
}

void TestStringFunctions::highlighting()
{
    // One term below is "span", which also occurs in this inserted markup. The single highlight
    // expected there shows that inserted tags are not searched again.
    const QString open = QStringLiteral("<span style=\"color:red;background-color:#ff0\">");
    const QString close = QStringLiteral("</span>");
    QCOMPARE(
        StringFunctions::highlightTerm(QStringLiteral("<b>Beleg</b> beleg"), QStringLiteral("BELEG"), "red", "#ff0"),
        QStringLiteral("<b>") + open + "Beleg" + close + "</b> " + open + "beleg" + close);
    // Terms inside tags are left alone; text without tags is highlighted as a whole.
    QCOMPARE(StringFunctions::highlightTerm(
                 QStringLiteral("<a href=\"span\">span</a>"), QStringLiteral("span"), "red", "#ff0"),
        QStringLiteral("<a href=\"span\">") + open + "span" + close + "</a>");
    // Adjacent matches are wrapped one by one, not merged, and each keeps its own case.
    QCOMPARE(StringFunctions::highlightTerm(QStringLiteral("aAa"), QStringLiteral("a"), "red", "#ff0"),
        open + "a" + close + open + "A" + close + open + "a" + close);
    QCOMPARE(StringFunctions::highlightTerm(QStringLiteral("<p>nichts</p>"), QStringLiteral("x"), "red", "#ff0"),
        QStringLiteral("<p>nichts</p>"));

    QCOMPARE(StringFunctions::highlightTerms(QStringLiteral("Miete und Strom"), { "miete", "STROM" }, "red", "#ff0"),
        open + "Miete" + close + " und " + open + "Strom" + close);
    // The found text is put between the markers as it stands in the source, lower case here, not
    // as the term was written.
    QCOMPARE(StringFunctions::highlightInPlainText(
                 QStringLiteral("abcabc"), QStringLiteral("BC"), QStringLiteral("["), QStringLiteral("]")),
        QStringLiteral("a[bc]a[bc]"));
}

void TestStringFunctions::emptyTermsChangeNothing()
{
    // An empty string matches at every position of a text, so empty terms need a rule of their
    // own: they count as 0 and highlight nothing.
    const QString text = QStringLiteral("<b>Beleg</b> Text");
    QCOMPARE(StringFunctions::countOccurrences(text, QString()), 0U);
    // The empty term keeps its place in the list with a 0, so counts and terms still line up by
    // index.
    QCOMPARE(StringFunctions::countOccurrencesEach(text, { QString(), "text" }), QList<int>({ 0, 1 }));
    QCOMPARE(StringFunctions::highlightInPlainText(text, QString(), "[", "]"), text);
    QCOMPARE(StringFunctions::highlightTerm(text, QString(), "red", "#ff0"), text);
    QCOMPARE(StringFunctions::highlightTerms(text, { QString(), QString() }, "red", "#ff0"), text);
}

// Generates a main function with a QCoreApplication, so no display is needed. The moc include
// after it is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestStringFunctions)
#include "tst_stringfunctions.moc"
