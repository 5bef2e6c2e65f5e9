/*
 * Tests how a message text is built from a template and streamed arguments, how messages stack up
 * inside exceptions, and how long they live. The tests create messages as counted references, feed
 * them with operator<< and compare the resulting text. A stack or exception passes new arguments
 * to the message pushed last and joins its texts from newest to oldest. Lifetime is checked
 * through reference counts and a message type that counts its deletions.
 */
#include "crefcounted.h"
#include "cusermessage.h"
#include "cusermessagestack.h"
#include "xvopaexception.h"

#include <QTest>

#include <string>

namespace {

class CountedMessage : public cStringMessage
{
public:
    CountedMessage(const QString& templateString, int* deletions)
        : cStringMessage(templateString)
        , m_deletions(deletions)
    { }
    ~CountedMessage() override { ++*m_deletions; }

private:
    // Not owned, and written by the destructor, so the counter must outlive the last reference to
    // the message, including one held by a thrown exception.
    int* m_deletions;
};

cRef<cUserMessage> message(const QString& templateString)
{
    return cRef<cUserMessage>(new cStringMessage(templateString));
}

} // namespace

class TestUserMessage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void composesText_data();
    void composesText();
    void argumentTexts();
    void textIsComposedOnce();
    void stackTextNewestFirst();
    void exceptionMessages();
    void copiedExceptionSharesMessages();
    void throwPattern();
    void emptyStackIgnoresArguments();
    void lastReleaseDeletesMessage();
};

void TestUserMessage::composesText_data()
{
    QTest::addColumn<QString>("templateString");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no placeholder") << "Fehler." << QStringList { "A", "B" } << "Fehler.";
    QTest::newRow("mode") << QStringLiteral("Programmmodus <%s> unbekannt.") << QStringList { "X" }
                          << QStringLiteral("Programmmodus <X> unbekannt.");
    QTest::newRow("two %s") << "%s %s" << QStringList { "A", "B" } << "A B";
    QTest::newRow("numbered") << "%1 %0" << QStringList { "A", "B" } << "B A";
    QTest::newRow("numbered before %s") << "%0 %s" << QStringList { "A", "B" } << "A B";
    // Arguments are put one after the other into the text built so far: %0 becomes "%1", giving
    // "%1 x", and B then fills that new %1.
    QTest::newRow("placeholder from an argument") << "%0 x" << QStringList { "%1", "B" } << "B x";
    QTest::newRow("too few arguments") << "%s und %s" << QStringList { "A" } << "A und %s";
    QTest::newRow("no arguments") << "100 %s" << QStringList {} << "100 %s";
}

void TestUserMessage::composesText()
{
    QFETCH(QString, templateString);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    cRef<cUserMessage> composed = message(templateString);
    for (const QString& argument : arguments)
        *composed << argument;
    QCOMPARE(composed->templateText(), templateString);
    QCOMPARE(composed->text(), expected);
}

void TestUserMessage::argumentTexts()
{
    cRef<cUserMessage> all = message(QString());
    const char* nullText = nullptr;
    const unsigned char bytes[] = { 0xC4, 'x', 0 };
    *all << char('\xE4') << static_cast<unsigned char>(0xFC) << short(-12) << static_cast<unsigned short>(65535) << -7
         << 4000000000U << -2147483647L << 4294967295UL << 0.5f << 0.5 << 1234567.0 << 1234567.0L << nullText
         << "Gr\xF6\xDF" << bytes << std::string("\x80 \x9D") << QStringLiteral("\u0142");
    // Floating-point values keep six significant digits, so 1234567.0 gives 1.23457e+06. QString()
    // stands for the null C-string, but a null and an empty QString compare equal, so this check
    // does not tell them apart.
    const QStringList expected { QStringLiteral("\u00e4"), QStringLiteral("\u00fc"), "-12", "65535", "-7", "4000000000",
        "-2147483647", "4294967295", "0.5", "0.5", "1.23457e+06", "1.23457e+06", QString(),
        QStringLiteral("Gr\u00f6\u00df"), QStringLiteral("\u00c4x"), QStringLiteral("\u20ac \u009d"),
        QStringLiteral("\u0142") };
    QCOMPARE(all->arguments(), expected);

    // A null C-string still takes its placeholder.
    cRef<cUserMessage> withNull = message("<%s>%s");
    *withNull << nullText << "b";
    QCOMPARE(withNull->text(), QStringLiteral("<>b"));
}

void TestUserMessage::textIsComposedOnce()
{
    cRef<cUserMessage> cached = message("%s-%s");
    *cached << "a";
    // The first text() call fixes the result. The later b reaches only composeText(), which builds
    // the text afresh from both arguments.
    QCOMPARE(cached->text(), QStringLiteral("a-%s"));
    *cached << "b";
    QCOMPARE(cached->text(), QStringLiteral("a-%s"));
    QCOMPARE(cached->composeText(), QStringLiteral("a-b"));
}

void TestUserMessage::stackTextNewestFirst()
{
    cUserMessageStack stack;
    QVERIFY(stack.isEmpty());
    QCOMPARE(stack.text(QStringLiteral("\n")), QString());
    stack.push(message("alt %s"));
    stack << "1";
    stack.push(message("neu %s"));
    // Both values go to the newest message. Its single %s takes 2, and 3 is dropped instead of
    // moving on to the older message.
    stack << 2 << 3;
    QCOMPARE(stack.size(), 2);
    QCOMPARE(stack.text(QStringLiteral(" | ")), QStringLiteral("neu 2 | alt 1"));

    cUserMessageStack copy = stack;
    copy = copy;
    QCOMPARE(copy.text(QStringLiteral(",")), QStringLiteral("neu 2,alt 1"));
    // The copy has its own list of entries, so clearing the source must not empty it.
    stack.clear();
    QVERIFY(stack.isEmpty());
    QCOMPARE(copy.size(), 2);
}

void TestUserMessage::exceptionMessages()
{
    QCOMPARE(xVopaException().message(), QString());

    xVopaMessageExc failure(message("Datei <%s> fehlt."));
    failure << "a.ini";
    failure.push(message("Einstellungen nicht gelesen."));
    failure.push(message("Start %s abgebrochen."));
    failure << "VLM";
    // The message given to the constructor is the oldest entry and therefore comes last; each push
    // puts its line above the others.
    QCOMPARE(failure.message(),
        QStringLiteral("Start VLM abgebrochen.\nEinstellungen nicht gelesen.\nDatei <a.ini> fehlt."));

    // Caught through its base, the fatal exception gives the same text.
    xVopaFatalExc fatal(message("Programmmodus <%s> unbekannt."));
    fatal << QStringLiteral("Profi");
    const xVopaException& base = fatal;
    QCOMPARE(base.message(), QStringLiteral("Programmmodus <Profi> unbekannt."));
}

void TestUserMessage::copiedExceptionSharesMessages()
{
    cRef<cUserMessage> text = message("Fehler %s");
    xVopaMessageExc original(text);
    // One reference is held by text and one by the exception. Copying the exception adds a third
    // to the same message instead of cloning it.
    QCOMPARE(text->referenceCount(), 2);
    original << 1;
    {
        xVopaMessageExc copy(original);
        QCOMPARE(text->referenceCount(), 3);
        QCOMPARE(copy.message(), original.message());
        QCOMPARE(copy.message(), QStringLiteral("Fehler 1"));
    }
    QCOMPARE(text->referenceCount(), 2);
}

void TestUserMessage::throwPattern()
{
    int deletions = 0;
    try {
        cRef<cUserMessage> text(new CountedMessage(QStringLiteral("Programmmodus <%s> unbekannt."), &deletions));
        xVopaFatalExc failure(text);
        failure << std::string("B\xFC"
                               "ro");
        // Unwinding destroys text and failure, so only the exception object keeps the message
        // alive in the handler. It goes when the handler ends, which raises deletions to 1.
        throw failure;
    } catch (const xVopaMessageExc& caught) {
        QCOMPARE(caught.message(), QStringLiteral("Programmmodus <B\u00fcro> unbekannt."));
        QCOMPARE(deletions, 0);
    }
    QCOMPARE(deletions, 1);
}

void TestUserMessage::emptyStackIgnoresArguments()
{
#ifndef QT_NO_DEBUG
    QSKIP("appending to an empty stack asserts in debug builds");
#endif
    cUserMessageStack stack;
    QCOMPARE(stack.appendToNewest(5), nullptr);
    stack << "a" << 1;
    QVERIFY(stack.isEmpty());
    QCOMPARE(stack.text(QStringLiteral("\n")), QString());
}

void TestUserMessage::lastReleaseDeletesMessage()
{
    int deletions = 0;
    cRef<cUserMessage> first(new CountedMessage(QStringLiteral("x"), &deletions));
    cRef<cUserMessage> second(first);
    {
        cUserMessageStack stack;
        stack.push(first);
        first.release();
        QCOMPARE(second->referenceCount(), 2);
    }
    QCOMPARE(deletions, 0);
    second.release();
    QCOMPARE(deletions, 1);
    // Releasing an already empty reference does nothing, so the message is not deleted twice.
    second.release();
    QCOMPARE(deletions, 1);
}

QTEST_GUILESS_MAIN(TestUserMessage)
#include "tst_cusermessage.moc"
