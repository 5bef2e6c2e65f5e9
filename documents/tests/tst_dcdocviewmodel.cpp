/*
 * Checks how the document view models turn documents into rows, columns, flags and requests.
 * Documents reach a model through documentAdded, and later changes arrive by a signal connection
 * or by the document's destruction, so the tests change a document and then read the model back
 * through the normal Qt item interface. The link tests also set a reference target, which decides
 * what the check box in column 1 shows and whether it can be used. The test functions share no
 * fixture: models and documents are local to the function, and links are taken off before
 * documents that are still linked go out of scope.
 */
#include "dcdocbeleg.h"
#include "dcdockategorie.h"
#include "dcdoclabel.h"
#include "dcdocperson.h"
#include "dcdocsteuerfall.h"
#include "dcviewmodelbeleg.h"
#include "dcviewmodelkategorie.h"
#include "dcviewmodelperson.h"
#include "dcviewmodelsteuerfall.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

namespace {
// The roles are repeated here as plain offsets, so the tests fail if the models number theirs
// differently. Reading this one gives the row's document as a DcDocument pointer.
constexpr int DocumentRole = Qt::UserRole + 1;
// Works in two directions: reading it tells whether the row may be deleted, writing it makes the
// model emit deleteDocRequested.
constexpr int DeleteRole = Qt::UserRole + 2;

template<typename Document> std::unique_ptr<Document> make(const QString& name)
{
    // The name is set after initNew, and a receipt built this way shows its plain name without the
    // "*" of an untouched one. Name comparisons in the tests rely on that.
    auto document = std::make_unique<Document>();
    document->initNew();
    document->setName(name);
    return document;
}

// Feeds a model the way the registry does: every document added, then every change notice.
void follow(DcDocViewModel& model, DcDocument* document)
{
    // The model filters by document type itself, so callers may pass in documents it will not
    // take. Both objects live in the same thread, so the connection calls documentModified
    // directly and a test can check the model right after a setter returns.
    model.documentAdded(document);
    QObject::connect(document, &DcDocument::notifyModified, &model, &DcDocViewModel::documentModified);
}
} // namespace

// Qt Test runs the private slots as tests in the order they are declared, except for the one
// ending in _data, which supplies the rows for the test of the same name.
class TestDcDocViewModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsFollowTheNotices();
    void rowsAreFoundAfterOthersLeft();
    void labelDocTypesChooseTheModel();
    void baseColumnsAndHeaders();
    void receiptColumns();
    void receiptToolTip_data();
    void receiptToolTip();
    void checkColumnWithoutReference();
    void checkColumnWithInfoLink();
    void checkColumnWithPlainReference();
    void deleteRoleAsksForDelete();
    void destroyedDocumentLeavesTheModel();
    void destroyedReferenceIsForgotten();
};

void TestDcDocViewModel::rowsFollowTheNotices()
{
    DcViewModelBeleg model(2, { 1, 8 }, { 2, 5 });
    // The tester listens to the model's signals and checks that row counts and indexes stay
    // consistent with them. In QtTest mode a violation fails the running test, so even steps
    // without a QCOMPARE after them are checked.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    auto first = make<DcDocBeleg>(QStringLiteral("Erster"));
    auto second = make<DcDocBeleg>(QStringLiteral("Zweiter"));
    auto category = make<DcDocKategorie>(QStringLiteral("Kat"));
    follow(model, first.get());
    // A category is not a receipt, so it gets no row: first is row 0 and second is row 1, although
    // the category was offered between them.
    follow(model, category.get());
    follow(model, second.get());
    QCOMPARE(model.rowCount(), 2);
    // The extra parentheses are needed because the preprocessor would otherwise split the macro
    // arguments at the comma inside the braces. Lists with one element do without them.
    QCOMPARE(model.documents(), (QList<DcDocument*> { first.get(), second.get() }));

    // Deleted receipts leave the model; set live again they come back as the last row.
    first->setDeleteState(DcDocument::Deleted);
    QCOMPARE(model.documents(), QList<DcDocument*> { second.get() });
    first->setDeleteState(DcDocument::Live);
    QCOMPARE(model.documents(), (QList<DcDocument*> { second.get(), first.get() }));

    // Created only now, so the count starts after the removal and return above. By this point
    // second is row 0 and first is row 1.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    second->setName(QStringLiteral("Anders"));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(0, 0));
    // One notice covers the whole row, from column 0 to column 15, the last of the 16 receipt
    // columns.
    QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(0, 15));
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("Anders"));
    QCOMPARE(model.data(model.index(1, 0), DocumentRole).value<DcDocument*>(), first.get());
    QCOMPARE(model.documentAt(model.index(1, 3)), first.get());

    model.documentRemoved(second.get());
    // The category never had a row, so removing it must leave the remaining row alone.
    model.documentRemoved(category.get());
    QCOMPARE(model.documents(), QList<DcDocument*> { first.get() });
    model.clearRows();
    QCOMPARE(model.rowCount(), 0);
}

void TestDcDocViewModel::rowsAreFoundAfterOthersLeft()
{
    DcViewModelBeleg model(2, { 1, 8 }, { 2, 5 });
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The vector may reallocate while it grows, but that moves only the unique_ptrs. The documents
    // stay where they are, so the pointers held by the model remain valid.
    std::vector<std::unique_ptr<DcDocBeleg>> receipts;
    for (int number = 0; number < 8; ++number) {
        receipts.push_back(make<DcDocBeleg>(QStringLiteral("Beleg %1").arg(number)));
        follow(model, receipts.back().get());
    }
    // Reads the names through data() rather than documents(), so a row that leads to the wrong
    // document shows up as well.
    const auto names = [&model]() {
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown.append(model.data(model.index(row, 2)).toString());
        return shown;
    };
    // Rows leave by notice, by being destroyed and by the registry's removal; one comes back last.
    receipts[1]->setDeleteState(DcDocument::Deleted);
    // Destroys the receipt without calling documentRemoved. The model has to notice the
    // destruction by itself and drop the row.
    receipts[4].reset();
    model.documentRemoved(receipts[6].get());
    // With 1, 4 and 6 gone the rows are 0, 2, 3, 5, 7. Receipt 1 is appended rather than put back
    // in its old place, giving 0, 2, 3, 5, 7, 1.
    receipts[1]->setDeleteState(DcDocument::Live);
    QCOMPARE(names(),
        (QStringList { QStringLiteral("Beleg 0"), QStringLiteral("Beleg 2"), QStringLiteral("Beleg 3"),
            QStringLiteral("Beleg 5"), QStringLiteral("Beleg 7"), QStringLiteral("Beleg 1") }));

    // Each change names its own row, also after more rows left before it.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Taking out row 0 moves the others up to 2, 3, 5, 7, 1 in rows 0 to 4. It must not emit
    // dataChanged, since the count of three below is meant for the three renames alone.
    receipts[0]->setDeleteState(DcDocument::Deleted);
    receipts[7]->setName(QStringLiteral("Sieben"));
    receipts[5]->setName(QStringLiteral("Fünf"));
    receipts[1]->setName(QStringLiteral("Eins"));
    QCOMPARE(changed.size(), 3);
    // Receipt 7 is in row 3, receipt 5 in row 2 and receipt 1 in row 4. A row number remembered
    // from the time of adding would give 7, 5 and 1 instead.
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(3, 0));
    QCOMPARE(changed.at(1).at(0).toModelIndex(), model.index(2, 0));
    QCOMPARE(changed.at(2).at(0).toModelIndex(), model.index(4, 0));
    receipts[3].reset();
    model.documentRemoved(receipts[1].get());
    QCOMPARE(names(), (QStringList { QStringLiteral("Beleg 2"), QStringLiteral("Fünf"), QStringLiteral("Sieben") }));
    QCOMPARE(model.documents(), (QList<DcDocument*> { receipts[2].get(), receipts[5].get(), receipts[7].get() }));
}

void TestDcDocViewModel::labelDocTypesChooseTheModel()
{
    DcViewModelKategorie categories(3, { 1, 8 });
    DcViewModelPerson persons(4, { 2, 5 });
    DcViewModelSteuerfall taxCases(5);
    QAbstractItemModelTester tester(&categories, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The same class serves for both labels, and only the type given to the constructor differs.
    // The models therefore have to sort by document type and not by C++ class.
    DcDocLabel standard(DcDocument::DocTypeStandardKategorie);
    DcDocLabel institution(DcDocument::DocTypeInstitution);
    auto person = make<DcDocPerson>(QStringLiteral("Max"));
    auto taxCase = make<DcDocSteuerfall>(QStringLiteral("2025"));
    // All four documents are offered to all three models, so the lists below prove both what a
    // model takes and what it turns away.
    for (DcDocument* document : QList<DcDocument*> { &standard, &institution, person.get(), taxCase.get() }) {
        categories.documentAdded(document);
        persons.documentAdded(document);
        taxCases.documentAdded(document);
    }
    QCOMPARE(categories.documents(), QList<DcDocument*> { &standard });
    QCOMPARE(persons.documents(), (QList<DcDocument*> { &institution, person.get() }));
    QCOMPARE(taxCases.documents(), QList<DcDocument*> { taxCase.get() });
    QCOMPARE(categories.modelNumber(), 3);
    // Columns 0 to 7 are the common ones; this model adds none of its own.
    QCOMPARE(categories.columnCount(), 8);
    // Label documents cannot be deleted through the model; others can.
    QCOMPARE(categories.data(categories.index(0, 0), DeleteRole), QVariant(false));
    // Row 0 of this model is the institution label, so the person is in row 1.
    QCOMPARE(persons.data(persons.index(1, 0), DeleteRole), QVariant(true));
}

void TestDcDocViewModel::baseColumnsAndHeaders()
{
    DcViewModelKategorie model(3, { 1, 8 });
    // Columns 0 and 1 have empty headers; the texts start with the name in column 2.
    const QStringList headers { QString(), QString(), QStringLiteral("Bezeichnung"), QStringLiteral("Typ"),
        QStringLiteral("Datum"), QStringLiteral("Erstellt"), QStringLiteral("Geändert"), QStringLiteral("Ungelesen") };
    for (int section = 0; section < headers.size(); ++section)
        QCOMPARE(model.headerData(section, Qt::Horizontal).toString(), headers.at(section));
    // Beyond its own columns the category model answers like every model: the number.
    QCOMPARE(model.headerData(8, Qt::Horizontal).toInt(), 9);
    // Row headers count from one, so row 0 is shown as 1.
    QCOMPARE(model.headerData(0, Qt::Vertical).toInt(), 1);

    auto category = make<DcDocKategorie>(QStringLiteral("Büro"));
    model.documentAdded(category.get());
    QCOMPARE(model.data(model.index(0, 2), Qt::EditRole).toString(), QStringLiteral("Büro"));
    // The type column gives the raw document type number, here the first of the two types passed
    // to the constructor.
    QCOMPARE(model.data(model.index(0, 3)).toInt(), 1);
    // A category has no date of its own, so the column yields a null date. For receipts the same
    // column carries the receipt date.
    QVERIFY(model.data(model.index(0, 4)).toDate().isNull());
    QCOMPARE(model.data(model.index(0, 5)).toDateTime(), category->timestampCreated());
    QCOMPARE(model.data(model.index(0, 6)).toDateTime(), category->timestampModified());
    QCOMPARE(model.data(model.index(0, 7)), QVariant(false));
    QVERIFY(!model.data(model.index(0, 0)).isValid());
    QVERIFY(!model.data(model.index(0, 2), Qt::ToolTipRole).isValid());
    QCOMPARE(model.data(model.index(0, 0), Qt::UserRole + 3), QVariant(true));
    QCOMPARE(model.data(model.index(0, 0), Qt::UserRole + 4), QVariant(true));
    QCOMPARE(model.flags(model.index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    // Column 7 has a check box but is not enabled, so the user can see the state without changing
    // it. Column 0 is enabled.
    QCOMPARE(model.flags(model.index(0, 7)), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    QVERIFY(!(model.flags(model.index(0, 2)) & Qt::ItemIsEditable));

    // The name column writes the name; the other columns take nothing.
    QVERIFY(model.setData(model.index(0, 2), QStringLiteral("Reise")));
    QCOMPARE(category->name(), QStringLiteral("Reise"));
    QVERIFY(!model.setData(model.index(0, 3), 7));
    // An invalid index is refused with false. This differs from the check column, where setData
    // returns true even if nothing was changed.
    QVERIFY(!model.setData(QModelIndex(), QStringLiteral("x")));
}

void TestDcDocViewModel::receiptColumns()
{
    DcViewModelBeleg model(2, { 1, 8 }, { 2, 5 });
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.headerData(8, Qt::Horizontal).toString(), QStringLiteral("Nummer"));
    QCOMPARE(model.headerData(15, Qt::Horizontal).toString(), QStringLiteral("Person"));
    QCOMPARE(model.headerData(16, Qt::Horizontal).toInt(), 17);

    // Declared after the model and so destroyed before it, which makes the model drop the row
    // while it is still alive itself.
    DcDocBeleg beleg;
    beleg.initNew();
    // With this name the receipt still counts as untouched after initNew, which the checks below
    // need. Receipts given other names are shown without the "*" in the other tests.
    beleg.setName(QStringLiteral("Neuer Beleg"));
    model.documentAdded(&beleg);
    // Untouched: the name gets a "*" and column 7 is checked.
    QVERIFY(beleg.isUntouchedNew());
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("Neuer Beleg*"));
    QCOMPARE(model.data(model.index(0, 7), Qt::CheckStateRole).toInt(), int(Qt::Checked));

    beleg.setNumber(QStringLiteral("R-17"));
    beleg.setBelegDate(QDate(2025, 3, 4));
    beleg.setAmount(119.0);
    beleg.setVat(19.0);
    beleg.setNetto(true);
    beleg.setComment(QStringLiteral("Drucker"));
    DcDocKategorie office;
    office.setName(QStringLiteral("Büro"));
    DcDocLabel standard(DcDocument::DocTypeStandardKategorie);
    standard.setName(QStringLiteral("Arbeitsmittel"));
    DcDocPerson person;
    person.setName(QStringLiteral("Max"));
    // The category and the label both belong in column 14, as their types are in the first list
    // given to the model. The person belongs to the second list and goes to column 15.
    beleg.link(&office, true, true);
    beleg.link(&standard, true, true);
    beleg.link(&person, true, true);

    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("Neuer Beleg"));
    QCOMPARE(model.data(model.index(0, 7), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // Columns 4 and 9 both show the receipt date, once as the common date column and once as the
    // receipt's own.
    QCOMPARE(model.data(model.index(0, 4)).toDate(), QDate(2025, 3, 4));
    QCOMPARE(model.data(model.index(0, 8)).toString(), QStringLiteral("R-17"));
    QCOMPARE(model.data(model.index(0, 9)).toDate(), QDate(2025, 3, 4));
    QCOMPARE(model.data(model.index(0, 10)).toDouble(), 119.0);
    QCOMPARE(model.data(model.index(0, 11)).toDouble(), 19.0);
    // The flag is readable both as a plain bool and as a check state.
    QCOMPARE(model.data(model.index(0, 12)), QVariant(true));
    QCOMPARE(model.data(model.index(0, 12), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(model.data(model.index(0, 13)).toString(), QStringLiteral("Drucker"));
    QCOMPARE(model.data(model.index(0, 14)).toString(), QStringLiteral("Büro, Arbeitsmittel"));
    QCOMPARE(model.data(model.index(0, 15)).toString(), QStringLiteral("Max"));
    // This column answers for display but not for editing, unlike the name in column 2.
    QVERIFY(!model.data(model.index(0, 8), Qt::EditRole).isValid());
    // The linked documents were declared later and are destroyed first, so the links are removed
    // while both ends still exist.
    beleg.unlinkEverything(true);
}

void TestDcDocViewModel::receiptToolTip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<double>("vat");
    QTest::addColumn<QString>("expected");
    // Both values are filled in by one arg() call with two arguments, which replaces in a single
    // pass. Chained calls would replace the "%2" inside the name "Rabatt %2" as well.
    const QString head = QStringLiteral("Titel:\t\t%1\nDatum:\t\t04.03.2025\nSteuersatz:\t%2 %\n");
    const QString exactly35(35, QLatin1Char('a'));
    // The comment is exactly as long as the limit and gets no dots. Net is the amount without the
    // tax: 1234.50 / 1.19 = 1037.39. Amounts use the German format, with a point for thousands and
    // a decimal comma.
    QTest::newRow("35 characters stay whole") << QStringLiteral("Laptop") << exactly35 << 19.0
                                              << head.arg(QStringLiteral("Laptop"), QStringLiteral("19"))
            + QStringLiteral("Brutto:\t\t1.234,50 EUR\nNetto:\t\t1.037,39 EUR\nNotiz:\n") + exactly35;
    // One character over the limit: the first 35 stay and "..." is appended, so the "b" is lost.
    // Net is 1234.50 / 1.075 = 1148.37, and the rate keeps its decimal point as "7.5".
    QTest::newRow("36 characters are cut") << QStringLiteral("Laptop") << exactly35 + QLatin1Char('b') << 7.5
                                           << head.arg(QStringLiteral("Laptop"), QStringLiteral("7.5"))
            + QStringLiteral("Brutto:\t\t1.234,50 EUR\nNetto:\t\t1.148,37 EUR\nNotiz:\n") + exactly35
            + QStringLiteral("...");
    // Name and comment contain place markers as a user might type them. They have to come out
    // unchanged, so the model must not run them through a further replacement.
    QTest::newRow("percent signs stay text") << QStringLiteral("Rabatt %2") << QStringLiteral("50%3") << 19.0
                                             << head.arg(QStringLiteral("Rabatt %2"), QStringLiteral("19"))
            + QStringLiteral("Brutto:\t\t1.234,50 EUR\nNetto:\t\t1.037,39 EUR\nNotiz:\n50%3");
}

void TestDcDocViewModel::receiptToolTip()
{
    // The names have to match those given to addColumn, and the types too, because Qt Test looks
    // up the values by name at run time.
    QFETCH(QString, name);
    QFETCH(QString, comment);
    QFETCH(double, vat);
    QFETCH(QString, expected);
    DcViewModelBeleg model(2, { 1, 8 }, { 2, 5 });
    DcDocBeleg beleg;
    beleg.setName(name);
    beleg.setBelegDate(QDate(2025, 3, 4));
    beleg.setAmount(1234.5);
    beleg.setVat(vat);
    beleg.setComment(comment);
    model.documentAdded(&beleg);
    QCOMPARE(model.data(model.index(0, 0), Qt::ToolTipRole).toString(), expected);
    // The tooltip belongs to the whole row: column 14 gives the same text as column 0.
    QCOMPARE(model.data(model.index(0, 14), Qt::ToolTipRole).toString(), expected);
}

void TestDcDocViewModel::checkColumnWithoutReference()
{
    DcViewModelBeleg receipts(2, { 1, 8 }, { 2, 5 });
    DcViewModelSteuerfall taxCases(5);
    auto beleg = make<DcDocBeleg>(QStringLiteral("A"));
    auto taxCase = make<DcDocSteuerfall>(QStringLiteral("2025"));
    // The receipt really is linked, so an unchecked box below comes from the missing reference and
    // not from a missing link.
    beleg->link(taxCase.get(), true, true);
    receipts.documentAdded(beleg.get());
    taxCases.documentAdded(taxCase.get());
    for (DcDocViewModel* model : QList<DcDocViewModel*> { &receipts, &taxCases }) {
        const QModelIndex box = model->index(0, 1);
        QCOMPARE(model->data(box, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(!(model->flags(box) & Qt::ItemIsEnabled));
        // The write is accepted with true but has no effect, as the link count after the loop
        // confirms.
        QVERIFY(model->setData(box, true, Qt::CheckStateRole));
    }
    QCOMPARE(beleg->linkedDocs().size(), 1);
    beleg->unlinkEverything(true);
}

void TestDcDocViewModel::checkColumnWithInfoLink()
{
    DcViewModelBeleg model(2, { 1, 8 }, { 2, 5 });
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    auto taxCase = make<DcDocSteuerfall>(QStringLiteral("2025"));
    auto linked = make<DcDocBeleg>(QStringLiteral("verknüpft"));
    auto other = make<DcDocBeleg>(QStringLiteral("anders"));
    // A target consists of a document and two texts. With a text set, only a link equal to the
    // target checks the box.
    const DcLinkTarget target(taxCase.get(), QStringLiteral("Anlage N"), QStringLiteral("Zeile 5"));
    linked->linkTo(target, true);
    // A plain link or another info does not count for an info reference.
    other->link(taxCase.get(), true, true);
    other->linkTo(DcLinkTarget(taxCase.get(), QStringLiteral("Anlage V"), QString()), true);
    follow(model, linked.get());
    follow(model, other.get());

    // Set after the rows were added, so existing rows have to be judged against the new reference.
    model.setLinkTarget(target);
    QCOMPARE(model.data(model.index(0, 1), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(model.data(model.index(1, 1), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QVERIFY(model.flags(model.index(1, 1)) & Qt::ItemIsEnabled);

    // Checking makes the info link on both documents, unchecking removes it from both.
    QVERIFY(model.setData(model.index(1, 1), int(Qt::Checked), Qt::CheckStateRole));
    QCOMPARE(model.data(model.index(1, 1), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // reverseFor gives the same target as seen from the tax case, pointing back to the receipt.
    // This shows that the link was made at the other end too.
    QCOMPARE(taxCase->linkStateOfTarget(target.reverseFor(other.get())), int(DcDocument::EqualLinkTarget));
    QVERIFY(model.setData(model.index(0, 1), int(Qt::Unchecked), Qt::CheckStateRole));
    QCOMPARE(linked->linkStateOfTarget(target), int(DcDocument::NotLinked));
    QCOMPARE(taxCase->linkStateOfTarget(target.reverseFor(linked.get())), int(DcDocument::NotLinked));
    // Only this receipt needs cleaning up: it still holds its plain link and the "Anlage V" link,
    // while the other one lost its single link by being unchecked.
    other->unlinkEverything(true);
}

void TestDcDocViewModel::checkColumnWithPlainReference()
{
    DcViewModelBeleg model(2, { 1, 8 }, { 2, 5 });
    auto taxCase = make<DcDocSteuerfall>(QStringLiteral("2025"));
    auto plain = make<DcDocBeleg>(QStringLiteral("plain"));
    auto described = make<DcDocBeleg>(QStringLiteral("info"));
    auto unlinked = make<DcDocBeleg>(QStringLiteral("ohne"));
    plain->link(taxCase.get(), true, true);
    described->linkTo(DcLinkTarget(taxCase.get(), QStringLiteral("Anlage N"), QString()), true);
    for (DcDocument* document : QList<DcDocument*> { plain.get(), described.get(), unlinked.get() })
        model.documentAdded(document);
    // Without texts the reference asks only whether the document is linked at all. The plain link
    // and the "Anlage N" link therefore both count, unlike with an info reference.
    model.setLinkTarget(DcLinkTarget(taxCase.get(), QString(), QString()));
    QCOMPARE(model.data(model.index(0, 1), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(model.data(model.index(1, 1), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(model.data(model.index(2, 1), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // Without an info text the box only shows: it stays disabled and writing changes nothing.
    QVERIFY(!(model.flags(model.index(2, 1)) & Qt::ItemIsEnabled));
    QVERIFY(model.setData(model.index(2, 1), int(Qt::Checked), Qt::CheckStateRole));
    QCOMPARE(unlinked->linkState(taxCase.get()), int(DcDocument::NotLinked));
    // The tax case is the common end of both links, so unlinking it once clears both receipts.
    taxCase->unlinkEverything(true);
}

void TestDcDocViewModel::deleteRoleAsksForDelete()
{
    DcViewModelPerson model(4, { 2, 5 });
    auto person = make<DcDocPerson>(QStringLiteral("Max"));
    model.documentAdded(person.get());
    QSignalSpy requests(&model, &DcDocViewModel::deleteDocRequested);
    // The role decides here, not the column or the value: column 5 is otherwise not writable, and
    // the empty QVariant is enough.
    QVERIFY(model.setData(model.index(0, 5), QVariant(), DeleteRole));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).at(0).value<DcDocument*>(), person.get());
    // The model itself changes nothing.
    QCOMPARE(person->deleteState(), int(DcDocument::Live));
    // The row stays after the request, because carrying out the deletion is left to whoever
    // receives the signal.
    QCOMPARE(model.rowCount(), 1);
}

void TestDcDocViewModel::destroyedDocumentLeavesTheModel()
{
    DcViewModelBeleg model(2, { 1, 8 }, { 2, 5 });
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    auto first = make<DcDocBeleg>(QStringLiteral("A"));
    auto second = make<DcDocBeleg>(QStringLiteral("B"));
    model.documentAdded(first.get());
    model.documentAdded(second.get());
    // These documents are not connected for change notices, so the row can disappear only because
    // the model watches for destruction itself.
    first.reset();
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("B"));
    // A row removed by notice is no longer watched.
    model.documentRemoved(second.get());
    second.reset();
    QCOMPARE(model.rowCount(), 0);
}

void TestDcDocViewModel::destroyedReferenceIsForgotten()
{
    DcViewModelBeleg model(2, { 1, 8 }, { 2, 5 });
    auto beleg = make<DcDocBeleg>(QStringLiteral("A"));
    model.documentAdded(beleg.get());
    {
        // The inner block ends the life of the tax case while it is still the model's reference.
        DcDocSteuerfall taxCase;
        taxCase.initNew();
        model.setLinkTarget(DcLinkTarget(&taxCase, QStringLiteral("Anlage N"), QString()));
        // Shows that the reference was in effect, so the disabled box after the block is due to
        // its loss.
        QVERIFY(model.flags(model.index(0, 1)) & Qt::ItemIsEnabled);
    }
    QVERIFY(!model.linkTarget().document());
    QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEnabled));

    // A reference that was a row of the same model is still watched after its row went.
    DcViewModelSteuerfall taxCases(5);
    {
        DcDocSteuerfall taxCase;
        taxCases.documentAdded(&taxCase);
        taxCases.setLinkTarget(DcLinkTarget(&taxCase, QStringLiteral("Anlage N"), QString()));
        // The tax case is row and reference at once. Dropping the row must not end the watch on
        // the reference, or the model would keep a pointer to a destroyed object after the block.
        taxCases.documentRemoved(&taxCase);
    }
    QVERIFY(!taxCases.linkTarget().document());
    // With the reference gone, writing is accepted but creates no link, and the box stays
    // unchecked.
    QVERIFY(model.setData(model.index(0, 1), int(Qt::Checked), Qt::CheckStateRole));
    QCOMPARE(model.data(model.index(0, 1), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
}

// Starts the tests with a QCoreApplication, as item models need no GUI. The moc file has to be
// included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDcDocViewModel)
#include "tst_dcdocviewmodel.moc"
