/*
 * Checks reference counting with cRef and the handles built on it. A cRef counts one holder of an
 * object and deletes the object when the last holder goes. cHandle writes to a shared cell and
 * cReadHandle reads from it. Sharing joins two handles to one cell, while copy() makes a new cell
 * with the same value. The tests watch the counts and the number of deletions at each step.
 */
#include "chandle.h"
#include "crefcounted.h"

#include <QString>
#include <QTest>

namespace {

// Counts its deletions, so a test sees a double delete as well as a leak.
class CountedObject : public virtual cRefCounted
{
public:
    explicit CountedObject(int* deletions)
        : m_deletions(deletions)
    { }
    // Writes through the pointer, so the counter must outlive the object; the tests declare it
    // before the references for this reason.
    ~CountedObject() override { ++*m_deletions; }

private:
    int* m_deletions;
};

} // namespace

class TestRefCounted : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lastReleaseDeletesOnce();
    void emptyReferenceDoesNothing();
    void assignmentMovesTheCount();
    void defaultHandlesHoldEmptyValues();
    void readHandleSeesWrites();
    void copiesAreIndependent();
    void shareMovesTheCount();
    void readHandleShareAndCopy();
};

void TestRefCounted::lastReleaseDeletesOnce()
{
    int deletions = 0;
    auto* object = new CountedObject(&deletions);
    {
        // Taking the raw pointer raises the count to 1. From here on the reference owns the
        // object, and nobody else may delete it.
        cRef<CountedObject> first(object);
        QCOMPARE(object->referenceCount(), 1);
        {
            cRef<CountedObject> second(first);
            QCOMPARE(object->referenceCount(), 2);
            second.release();
            QVERIFY(second.isNull());
            QCOMPARE(object->referenceCount(), 1);
            // The destructor of an already released reference must not count down again.
        }
        QCOMPARE(object->referenceCount(), 1);
        QCOMPARE(deletions, 0);
        QCOMPARE(first.get(), object);
    }
    // Exactly 1: a value of 0 would be a leak and 2 a double delete.
    QCOMPARE(deletions, 1);
}

void TestRefCounted::emptyReferenceDoesNothing()
{
    cRef<CountedObject> empty;
    QVERIFY(empty.isNull());
    QVERIFY(!empty);
    // Both calls must accept an empty reference and leave it empty.
    empty.release();
    empty.addRef();
    QVERIFY(empty.isNull());

    int deletions = 0;
    cRef<CountedObject> held(new CountedObject(&deletions));
    // Assigning an empty reference gives up the only count, so the object is deleted right here
    // and not at the end of the block.
    held = empty;
    QCOMPARE(deletions, 1);
    QVERIFY(held.isNull());
}

void TestRefCounted::assignmentMovesTheCount()
{
    int deletions = 0;
    cRef<CountedObject> first(new CountedObject(&deletions));
    cRef<CountedObject> second(new CountedObject(&deletions));
    CountedObject* firstObject = first.get();
    cRef<CountedObject> third(first);

    third = first; // same object: no change
    QCOMPARE(firstObject->referenceCount(), 2);

    // The first object drops from 2 to 1 because third still holds it. The assignment to third
    // below takes it to 0 and deletes it, while the second object rises to 3.
    first = second;
    QCOMPARE(firstObject->referenceCount(), 1);
    QCOMPARE(second->referenceCount(), 2);
    third = second;
    QCOMPARE(deletions, 1);
    QCOMPARE(second->referenceCount(), 3);

    // A reference to a derived class converts to one to its base.
    cRef<cRefCounted> base(second);
    // The count belongs to the object and not to the type of the reference, so the base reference
    // raises the same count from 3 to 4.
    QCOMPARE(second->referenceCount(), 4);
}

void TestRefCounted::defaultHandlesHoldEmptyValues()
{
    QCOMPARE(cHandle<long>().value(), 0L);
    QCOMPARE(cHandle<QString>().value(), QString());
    QCOMPARE(cReadHandle<long>().get(), 0L);
    QVERIFY(cHandle<QString>().valueConstRef().isEmpty());
    // An empty reference still gives the handle a cell.
    QCOMPARE(cHandle<long>(cRef<cBody<long>>()).setValue(3).value(), 3L);
}

void TestRefCounted::readHandleSeesWrites()
{
    cHandle<long> handle;
    // The reader takes the cell of the handle and not its value, so it follows later writes
    // without being told.
    const cReadHandle<long> reader(handle);
    handle.setValue(5);
    QCOMPARE(reader.value(), 5L);

    // valueRef() gives direct access to the cell, so this write is seen by the reader just like
    // setValue().
    handle.valueRef() = 7;
    QCOMPARE(reader.get(), 7L);
    QCOMPARE(handle.valueConstRef(), 7L);

    cHandle<long> sharing(handle);
    sharing.setValue(9);
    QCOMPARE(reader.value(), 9L);
}

void TestRefCounted::copiesAreIndependent()
{
    cHandle<QString> handle;
    handle.setValue(QStringLiteral("Beleg"));
    // copy() takes the value into a new cell; from here on the two handles no longer affect each
    // other.
    cHandle<QString> copy = handle.copy();
    QCOMPARE(copy.value(), QStringLiteral("Beleg"));
    copy.setValue(QStringLiteral("Steuerfall"));
    QCOMPARE(handle.value(), QStringLiteral("Beleg"));

    // assignValue writes the value, the cells stay distinct.
    handle.assignValue(copy);
    QCOMPARE(handle.value(), QStringLiteral("Steuerfall"));
    copy.setValue(QStringLiteral("x"));
    QCOMPARE(handle.get(), QStringLiteral("Steuerfall"));

    // A cell's assign copies the other cell's value.
    cRef<cBody<long>> target(new cBody<long>);
    const cHandle<long> view(target);
    // Lives on the stack, so no cRef may hold it: the last release would delete it.
    const cBody<long> source(4);
    target->assign(source);
    QCOMPARE(view.value(), 4L);
}

void TestRefCounted::shareMovesTheCount()
{
    cRef<cBody<long>> firstCell(new cBody<long>);
    cRef<cBody<long>> secondCell(new cBody<long>(2));
    cHandle<long> first(firstCell);
    cHandle<long> alsoFirst(firstCell);
    cHandle<long> second(secondCell);
    // Three holders: firstCell itself and the two handles.
    QCOMPARE(firstCell->referenceCount(), 3);
    QCOMPARE(secondCell->referenceCount(), 2);

    // Both handles already use this cell, so the count must neither rise nor fall to 0 on the way.
    first.share(alsoFirst);
    QCOMPARE(firstCell->referenceCount(), 3);

    // The first cell goes from 3 to 2 and the second from 2 to 3; the handle then reads the value
    // 2 of its new cell.
    first.share(second);
    QCOMPARE(firstCell->referenceCount(), 2);
    QCOMPARE(secondCell->referenceCount(), 3);
    QCOMPARE(first.value(), 2L);

    // The last reference to a cell goes with a share: the cell is deleted.
    int deletions = 0;
    struct CountedCell : cBody<long>
    {
        explicit CountedCell(int* deletions)
            : m_deletions(deletions)
        { }
        ~CountedCell() override { ++*m_deletions; }
        int* m_deletions;
    };
    // The temporary reference ends with this statement, so the handle is the only holder of the
    // cell.
    cHandle<long> lonely(cRef<cBody<long>>(new CountedCell(&deletions)));
    lonely.share(second);
    QCOMPARE(deletions, 1);
    QCOMPARE(secondCell->referenceCount(), 4);
}

void TestRefCounted::readHandleShareAndCopy()
{
    cHandle<QString> writer;
    cHandle<QString> other;
    cReadHandle<QString> reader;
    reader.share(writer);
    writer.setValue(QStringLiteral("a"));
    QCOMPARE(reader.value(), QStringLiteral("a"));

    // The copy keeps "a" in a cell of its own and does not see the later "b".
    cReadHandle<QString> copy = reader.copy();
    writer.setValue(QStringLiteral("b"));
    QCOMPARE(copy.value(), QStringLiteral("a"));

    cReadHandle<QString> otherReader(other);
    // Sharing with another reader joins the cell behind it, so the copy now follows writes made
    // through other.
    copy.share(otherReader);
    other.setValue(QStringLiteral("c"));
    QCOMPARE(copy.get(), QStringLiteral("c"));
}

QTEST_GUILESS_MAIN(TestRefCounted)
#include "tst_crefcounted.moc"
