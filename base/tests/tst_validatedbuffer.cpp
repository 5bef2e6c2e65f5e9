/*
 * Pins down the memory layout and failure behaviour of a buffer that keeps four guard bytes
 * directly behind its data. The guard shows writes past the end: the tests damage it on purpose
 * and follow how checking, restoring, releasing and resizing report that. The copy and index tests
 * then fix which misuse is answered with false and which raises an exception.
 */
#include "validatedbuffer.h"
#include "xvopaexception.h"

#include <QTest>

#include <cstring>

class TestValidatedBuffer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyBufferHoldsOnlyTheGuard();
    void textBufferLayout();
    void detectsOverrun();
    void releaseAndResize();
    void copyFromRespectsLength();
    void copyStringRaisesWhenTooLong();
    void atChecksTheIndex();
};

namespace {

// Returns the message of the exception the action raises. If none is raised, the placeholder text
// matches no expected message, so the comparison fails; exceptions of other types pass through.
QString raisedMessage(const std::function<void()>& action)
{
    try {
        action();
    } catch (const xVopaMessageExc& failure) {
        return failure.message();
    }
    return QStringLiteral("<nothing raised>");
}

} // namespace

void TestValidatedBuffer::emptyBufferHoldsOnlyTheGuard()
{
    ValidatedBuffer buffer(0);
    QCOMPARE(buffer.size(), 0U);
    QCOMPARE(buffer.allocatedSize(), 4U);
    QVERIFY(buffer.isValid());
    // Reads past size() on purpose: the guard lies within the allocated 4 bytes.
    QCOMPARE(QByteArray(buffer.constData(), 4), QByteArray("\x00\x78\x46\x46", 4));
}

void TestValidatedBuffer::textBufferLayout()
{
    ValidatedBuffer buffer(QStringLiteral("abc"));
    // Three characters and the terminating zero make 4 bytes, and the guard brings the allocation
    // to 8.
    QCOMPARE(buffer.size(), 4U);
    QCOMPARE(buffer.allocatedSize(), 8U);
    QCOMPARE(QByteArray(buffer.constData(), 8), QByteArray("abc\0\x00\x78\x46\x46", 8));

    ValidatedBuffer umlauts(QStringLiteral("\u00e4\u20ac"));
    QCOMPARE(QByteArray(umlauts.constData()), QByteArray("\xE4?"));

    // A buffer built from a count and a fill byte gets no terminator of its own; the zero after
    // "zzz" is already the first guard byte.
    ValidatedBuffer filled(3, 'z');
    QCOMPARE(QByteArray(filled.constData(), 7), QByteArray("zzz\x00\x78\x46\x46", 7));
}

void TestValidatedBuffer::detectsOverrun()
{
    ValidatedBuffer buffer(8, 0);
    // Nine bytes into a buffer of eight: the ninth lands on the first guard byte.
    std::memset(buffer.data(), 'x', 9);
    QVERIFY(!buffer.isValid());
    // The result tells whether the guard was intact before the call, and the guard is rewritten
    // either way. That is why the first call gives false and the second true.
    QVERIFY(!buffer.restoreGuard());
    QVERIFY(buffer.isValid());
    QVERIFY(buffer.restoreGuard());

    // A destroyed guard is reported by release too, and the buffer is empty afterwards.
    buffer.data()[8] = 'x';
    QVERIFY(!buffer.release());
    QVERIFY(buffer.isValid());
}

void TestValidatedBuffer::releaseAndResize()
{
    ValidatedBuffer buffer(16, 'a');
    QVERIFY(buffer.release());
    QCOMPARE(buffer.size(), 0U);
    // Unlike a buffer built with size 0, which still allocates its guard, a released one holds no
    // memory at all and yet counts as valid.
    QCOMPARE(buffer.allocatedSize(), 0U);
    QCOMPARE(buffer.data(), nullptr);
    QVERIFY(buffer.isValid());
    // Without data there is nowhere to put the guard: nothing happens.
    QVERIFY(buffer.restoreGuard());
    QVERIFY(buffer.release());

    QVERIFY(buffer.resize(5, 'q'));
    QCOMPARE(QByteArray(buffer.constData(), 5), QByteArray("qqqqq"));
    buffer.data()[5] = 'x';
    // The false reports the guard damaged just before, not a failed resize: the new size is in
    // force, the old "qq" is gone and the bytes are zero.
    QVERIFY(!buffer.resize(2));
    QCOMPARE(buffer.size(), 2U);
    QCOMPARE(QByteArray(buffer.constData(), 6), QByteArray("\0\0\x00\x78\x46\x46", 6));
    QVERIFY(buffer.isValid());
}

void TestValidatedBuffer::copyFromRespectsLength()
{
    ValidatedBuffer buffer(4, '-');
    QVERIFY(buffer.copyFrom("wxyz", 4));
    QCOMPARE(QByteArray(buffer.constData(), 4), QByteArray("wxyz"));
    // Source data longer than the buffer is refused as a whole, not cut off. A shorter source
    // overwrites only its own bytes and adds no terminator, hence "1xyz" below.
    QVERIFY(!buffer.copyFrom("12345", 5));
    QCOMPARE(QByteArray(buffer.constData(), 4), QByteArray("wxyz"));
    QVERIFY(buffer.copyFrom("1", 1));
    QCOMPARE(QByteArray(buffer.constData(), 4), QByteArray("1xyz"));
    QVERIFY(buffer.isValid());
}

void TestValidatedBuffer::copyStringRaisesWhenTooLong()
{
    ValidatedBuffer buffer(4, '-');
    buffer.copyString("abc");
    QCOMPARE(QByteArray(buffer.constData(), 4), QByteArray("abc\0", 4));
    // The terminator counts too: "wxyz" needs 5 bytes and the buffer has 4. The exception comes
    // before anything is written, so "abc" is still there.
    QCOMPARE(raisedMessage([&] { buffer.copyString("wxyz"); }), QStringLiteral("Quellpuffer zu Gro\u00df"));
    QCOMPARE(QByteArray(buffer.constData(), 4), QByteArray("abc\0", 4));
    // A null pointer is treated as an empty string.
    buffer.copyString(nullptr);
    QCOMPARE(buffer.at(0), '\0');
    QVERIFY(buffer.isValid());
}

void TestValidatedBuffer::atChecksTheIndex()
{
    ValidatedBuffer buffer(QStringLiteral("xyz"));
    const ValidatedBuffer& constant = buffer;
    const QString invalidIndex = QStringLiteral("Index ung\u00fcltig");
    QCOMPARE(raisedMessage([&] { buffer.at(-1); }), invalidIndex);
    // With "xyz" the size is 4, so 0 to 3 are valid and 3 is the terminator. The calls use signed
    // and unsigned indexes, on the writable and the constant buffer; quint32(-1) is the largest
    // unsigned value and must be refused as well.
    QCOMPARE(raisedMessage([&] { buffer.at(buffer.size()); }), invalidIndex);
    QCOMPARE(raisedMessage([&] { constant.at(qint32(4)); }), invalidIndex);
    QCOMPARE(raisedMessage([&] { constant.at(quint32(-1)); }), invalidIndex);
    QCOMPARE(constant.at(buffer.size() - 1), '\0');
    QCOMPARE(constant.at(2), 'z');
    buffer.at(0) = 'X';
    buffer.at(1U) = 'Y';
    QCOMPARE(QByteArray(buffer.constData()), QByteArray("XYz"));
}

QTEST_GUILESS_MAIN(TestValidatedBuffer)
#include "tst_validatedbuffer.moc"
