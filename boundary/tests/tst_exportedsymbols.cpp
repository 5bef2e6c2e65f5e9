#include "patience.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace {

// The outermost scope a mangled name belongs to: "std" for the standard library, the namespace,
// class or function name otherwise, "operator new" and "operator delete" for those; a name that is
// not mangled (a C function, a mark of the linker) is its own. After the scope, the rest of the
// name from there on.
struct Scope
{
    QByteArray owner;
    QByteArray rest;
};

Scope scopeOf(const QByteArray& name)
{
    // The address sanitizer marks each exported variable with a symbol of its own.
    const QByteArray odrMark = "__odr_asan.";
    if (name.startsWith(odrMark))
        return scopeOf(name.mid(odrMark.size()));
    if (!name.startsWith("_Z"))
        return { name, name };
    qsizetype at = 2;
    const auto skipOffset = [&name, &at] {
        // A call offset: "h" offset "_" or "v" offset "_" offset "_", offsets possibly negative.
        const int parts = name.at(at) == 'v' ? 2 : 1;
        ++at;
        for (int part = 0; part < parts; ++part) {
            while (at < name.size() && name.at(at) != '_')
                ++at;
            ++at;
        }
    };
    const QByteArray special = name.mid(at, 2);
    if (special == "Th" || special == "Tv") {
        ++at;
        skipOffset();
    } else if (special == "Tc") {
        ++at;
        skipOffset();
        skipOffset();
    } else if (QByteArrayList { "TV", "TT", "TI", "TS", "TH", "TW", "GV", "GR", "GT" }.contains(special)) {
        at += 2;
    }
    // A local entity belongs to its function.
    if (name.mid(at, 1) == "Z")
        ++at;
    if (name.mid(at, 1) == "N") {
        ++at;
        while (at < name.size() && QByteArray("rVKRO").contains(name.at(at)))
            ++at;
    }
    const QByteArray rest = name.mid(at);
    if (rest.startsWith("St") || (rest.startsWith('S') && rest.size() > 1 && QByteArray("absiod").contains(rest.at(1))))
        return { "std", rest };
    if (rest.startsWith("nw") || rest.startsWith("na"))
        return { "operator new", rest };
    if (rest.startsWith("dl") || rest.startsWith("da"))
        return { "operator delete", rest };
    qsizetype digits = 0;
    while (digits < rest.size() && rest.at(digits) >= '0' && rest.at(digits) <= '9')
        ++digits;
    if (digits == 0)
        return { "operator", rest };
    return { rest.mid(digits, rest.left(digits).toInt()), rest };
}

QString demangled(const QByteArray& name)
{
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> text(
        abi::__cxa_demangle(name.constData(), nullptr, nullptr, &status), &std::free);
    return status == 0 && text ? QString::fromLatin1(text.get()) : QString::fromLatin1(name);
}

// Names of the standard library, its run-time support, and of Qt (its classes, namespaces and
// functions): none of them is a library's own.
bool isForeign(const QByteArray& owner)
{
    static const QRegularExpression qt(QStringLiteral("^(Q[A-Z][a-z]|Qt|qt_|q[A-Z])"));
    return owner == "std" || owner == "__gnu_cxx" || owner == "__cxxabiv1" || owner.startsWith("operator ")
        || qt.match(QString::fromLatin1(owner)).hasMatch();
}

} // namespace

// Each shared library that the tax-return program loads exports its own classes and functions
// only: no code or type information of the standard library or of Qt that it made for its own
// use, so that the program and every library keep theirs. The one standard type exported on
// purpose is the list that PrintEngineDocumentQt derives from (its members and type information).
// libyrn.so, the data manager's stand-in, exports everything by design and is not looked at.
class TestExportedSymbols : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlyOwnSymbols_data();
    void onlyOwnSymbols();
};

void TestExportedSymbols::onlyOwnSymbols_data()
{
    QTest::addColumn<QString>("library");
    QTest::newRow("Relay") << QStringLiteral(FINORA_LIBRARY_RELAY);
    QTest::newRow("Pagewright") << QStringLiteral(FINORA_LIBRARY_PAGEWRIGHT);
    QTest::newRow("Gleaner") << QStringLiteral(FINORA_LIBRARY_GLEANER);
    QTest::newRow("Promotion") << QStringLiteral(FINORA_LIBRARY_PROMOTION);
    QTest::newRow("Inkwell") << QStringLiteral(FINORA_LIBRARY_INKWELL);
    QTest::newRow("Folio") << QStringLiteral(FINORA_LIBRARY_FOLIO);
    QTest::newRow("Signalpost") << QStringLiteral(FINORA_LIBRARY_SIGNALPOST);
}

void TestExportedSymbols::onlyOwnSymbols()
{
    QFETCH(QString, library);
    QVERIFY2(QFileInfo::exists(library), qPrintable(library));
    QProcess nm;
    nm.start(QStringLiteral("nm"), { "-D", "--defined-only", "-P", library });
    QVERIFY2(nm.waitForFinished(Patience::untilItComes()), qPrintable(nm.errorString()));
    QCOMPARE(nm.exitCode(), 0);
    const QByteArrayList lines = nm.readAllStandardOutput().split('\n');
    // The standard list of PrintEngineDocPartQt, whose members the host relies on.
    static const QRegularExpression documentList(
        QStringLiteral("^St7__cxx11(4list|10_List_base)I20PrintEngineDocPartQtSaI"));
    const bool pagewright = QFileInfo(library).fileName() == QLatin1String("libPagewright.so");
    QStringList foreign;
    int own = 0;
    for (const QByteArray& line : lines) {
        const QByteArray name = line.split(' ').value(0);
        if (name.isEmpty())
            continue;
        const Scope scope = scopeOf(name);
        if (!isForeign(scope.owner)) {
            ++own;
            continue;
        }
        if (pagewright && documentList.match(QString::fromLatin1(scope.rest)).hasMatch())
            continue;
        foreign.append(demangled(name));
    }
    QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(QLatin1Char('\n'))));
    // The library's own boundary is there.
    QVERIFY(own > 0);
}

QTEST_APPLESS_MAIN(TestExportedSymbols)
#include "patience.h"
#include "tst_exportedsymbols.moc"
