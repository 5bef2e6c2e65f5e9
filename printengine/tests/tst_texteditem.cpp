// ctest-labels: widget
#include "nodetable.h"
#include "pageitem.h"
#include "pagerenderer.h"
#include "printenginewidget.h"
#include "sampledata.h"
#include "testdescriptions.h"
#include "texteditem.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionGraphicsItem>
#include <QTemporaryDir>
#include <QTest>

using namespace PeQt;
namespace TD = TestDescriptions;

// Editable fields of a form page over the rows of the page's edit table.
class TestTextEditItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Qt Test calls this before each test function and cleanup() after it, so each test starts
    // with an empty table and a newly laid out page.
    void init();
    void cleanup();
    void missingKeyGetsRowWhenWritten();
    void unchangedLeaveWritesNothing();
    void rowsWithoutKeyAreSkipped();
    void tabWrapsAround();
    void escapeRestoresStoredValue();
    void checkBoxToggles();
    void hoverFill();
    void withoutTableNothingIsWritten();

private:
    void addRow(const char* key, const char* value);
    QList<TextEditItem*> fields() const;
    TextEditItem* field(const std::string& key) const;
    // Returns the marker "<keine Zeile>" when no row has the key, so a missing row can be told
    // from a row with an empty value.
    QString value(const std::string& key) const;
    void key(int code, QEvent::Type type = QEvent::KeyPress);

    QTemporaryDir m_directory;
    QString m_path;
    std::unique_ptr<Node> m_root;
    // Points into the tree owned by m_root, so it is valid only from init() to cleanup().
    NodeTable* m_table = nullptr;
    std::unique_ptr<QWidget> m_host;
    // Belongs to m_host, its parent widget, and is deleted together with it.
    PrintEngineWidget* m_widget = nullptr;
};

void TestTextEditItem::initTestCase()
{
    QVERIFY(m_directory.isValid());
    m_path = m_directory.filePath(QStringLiteral("felder.frb"));
    const auto editable = [](const char* key, int top, bool checkBox) {
        return QJsonObject { { "type", "editable" }, { "rect", TD::rect(2000, top, 9000, top + 400) }, { "key", key },
            { "checkBox", checkBox }, { "pixelSize", 300 } };
    };
    // The file is written once and displayed again by each init(). The order Name, Ort, Kreuz from
    // top to bottom is the one that tabWrapsAround() expects.
    QVERIFY(TD::write(m_path,
        QJsonArray {
            TD::page(QJsonArray { TD::text(QStringLiteral("Angaben"), TD::rect(2000, 1000, 9000, 1400)),
                         editable("Name", 2000, false), editable("Ort", 3000, false), editable("Kreuz", 4000, true) },
                QStringLiteral("portrait"), 0) },
        true));
}

void TestTextEditItem::init()
{
    m_root = std::make_unique<Node>("Daten");
    // The table is the root's only child; withoutTableNothingIsWritten() puts a plain node in its
    // place.
    m_table = static_cast<NodeTable*>(m_root->addChild(std::make_unique<NodeTable>("Eingaben",
        std::vector<NodeTable::Column> { { "Schluessel", DataType::String }, { "Wert", DataType::String } })));
    m_host = std::make_unique<QWidget>();
    m_widget = new PrintEngineWidget(nullptr, m_host.get());
    m_widget->setRootNode(m_root.get());
    QVERIFY(m_widget->displayDocument({ RenderUnit(RenderUnitContext(), m_path, QStringLiteral("Felder")) }) == 1);
    m_host->show();
    QEvent activate(QEvent::WindowActivate);
    // Activates the scene by hand, so that the fields can take the focus without waiting for the
    // window system to activate the window.
    QCoreApplication::sendEvent(m_widget->getPageRenderer(), &activate);
}

void TestTextEditItem::cleanup()
{
    // The widget holds a plain pointer to the data tree, so it has to go before the tree does.
    m_host.reset();
    m_root.reset();
}

void TestTextEditItem::addRow(const char* key, const char* value)
{
    // Rows count from 1, so the row count plus one appends at the end.
    Node* row = m_table->getRow(m_table->create(uint16_t(m_table->getRowCount() + 1)));
    QVERIFY(row);
    // A null key leaves the column unset, which gives the row without a key that
    // rowsWithoutKeyAreSkipped() needs.
    if (key)
        QVERIFY(row->set(DataType(key), "Schluessel"));
    QVERIFY(row->set(DataType(value), "Wert"));
}

QList<TextEditItem*> TestTextEditItem::fields() const
{
    // Collected anew on each call, because writing a value makes the preview replace the items.
    // Pointers from an earlier call may be dangling by then.
    QList<TextEditItem*> found;
    const PageItem* page = m_widget->getPageRenderer()->getPage(1);
    for (QGraphicsItem* child : page->childItems()) {
        if (auto* item = dynamic_cast<TextEditItem*>(child))
            found.append(item);
    }
    return found;
}

TextEditItem* TestTextEditItem::field(const std::string& key) const
{
    for (TextEditItem* item : fields()) {
        if (item->key() == key)
            return item;
    }
    // Tests that wait for a rebuilt page must allow for this null result before they use the
    // field.
    return nullptr;
}

QString TestTextEditItem::value(const std::string& key) const
{
    for (uint16_t index = 1; index <= m_table->getRowCount(); ++index) {
        Node* row = m_table->getRow(index);
        if (row->get("Schluessel").getString() == key)
            return QString::fromLatin1(row->get("Wert").getString().c_str());
    }
    return QStringLiteral("<keine Zeile>");
}

void TestTextEditItem::key(int code, QEvent::Type type)
{
    // The event goes straight to the scene, which passes it to the item with the focus. Space
    // carries its character as text like a real key press; the other keys carry none.
    QKeyEvent event(type, code, Qt::NoModifier, code == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QCoreApplication::sendEvent(m_widget->getPageRenderer(), &event);
}

void TestTextEditItem::missingKeyGetsRowWhenWritten()
{
    QCOMPARE(fields().size(), 3);
    TextEditItem* name = field("Name");
    // Without a row the field shows its own key as a placeholder, which disappears as soon as the
    // field gets the focus.
    QCOMPARE(name->toPlainText(), QStringLiteral("Name"));
    QCOMPARE(name->defaultTextColor(), QColor(0, 21, 168));
    name->setFocus();
    QVERIFY(name->hasFocus());
    QCOMPARE(name->toPlainText(), QString());
    // Entering alone makes no row.
    QCOMPARE(m_table->getRowCount(), uint16_t(0));
    name->setPlainText(QStringLiteral("Müller"));
    // QPointer turns null when the item is deleted, which shows that the page was rebuilt. The
    // plain pointer must not be used after that.
    QPointer<TextEditItem> before(name);
    name->clearFocus();
    // The row exists as soon as the focus is lost, whereas the old item goes later, from the event
    // loop. That is why only the deletion is waited for.
    QCOMPARE(m_table->getRowCount(), uint16_t(1));
    QCOMPARE(value("Name"), QStringLiteral("Müller"));
    // The preview lays the document out again.
    QTRY_VERIFY(!before);
    QCOMPARE(fields().size(), 3);
}

void TestTextEditItem::unchangedLeaveWritesNothing()
{
    TextEditItem* name = field("Name");
    QPointer<TextEditItem> kept(name);
    name->setFocus();
    name->clearFocus();
    QCOMPARE(m_table->getRowCount(), uint16_t(0));
    // Gives a pending rebuild the time to run; the item that is still alive afterwards shows that
    // none was requested.
    QTest::qWait(20);
    QVERIFY(kept);
}

void TestTextEditItem::rowsWithoutKeyAreSkipped()
{
    // Both rows are added after init() has displayed the page, so the field has to find "Berlin"
    // when it gets the focus. The row without a key comes first, which puts "Ort" in row 2.
    addRow(nullptr, "ohne Schlüssel");
    addRow("Ort", "Berlin");
    TextEditItem* place = field("Ort");
    place->setFocus();
    QCOMPARE(place->toPlainText(), QStringLiteral("Berlin"));
    QCOMPARE(place->row(), uint16_t(2));
    place->setPlainText(QStringLiteral("Köln"));
    place->clearFocus();
    QCOMPARE(value("Ort"), QStringLiteral("Köln"));
    // The new text replaces the value in the existing row, so the count stays at 2.
    QCOMPARE(m_table->getRowCount(), uint16_t(2));
}

void TestTextEditItem::tabWrapsAround()
{
    // Starts on the last field, so that the first Tab already has to wrap to the top. The last
    // Backtab wraps the other way, from Name to Kreuz.
    field("Kreuz")->setFocus();
    key(Qt::Key_Tab);
    QTRY_VERIFY(field("Name")->hasFocus());
    key(Qt::Key_Tab);
    QTRY_VERIFY(field("Ort")->hasFocus());
    key(Qt::Key_Backtab);
    QTRY_VERIFY(field("Name")->hasFocus());
    key(Qt::Key_Backtab);
    QTRY_VERIFY(field("Kreuz")->hasFocus());

    // After a written value the move lands on the rebuilt page.
    field("Name")->setFocus();
    field("Name")->setPlainText(QStringLiteral("Schmidt"));
    key(Qt::Key_Return);
    // The focus arrives only after the page has been rebuilt, and in between the field may be
    // missing. So it is looked up and checked for null on each try.
    QTRY_VERIFY(field("Ort") && field("Ort")->hasFocus());
    QCOMPARE(value("Name"), QStringLiteral("Schmidt"));
}

void TestTextEditItem::escapeRestoresStoredValue()
{
    addRow("Name", "Alt");
    TextEditItem* name = field("Name");
    name->setFocus();
    QCOMPARE(name->toPlainText(), QStringLiteral("Alt"));
    name->setPlainText(QStringLiteral("Neu"));
    key(Qt::Key_Escape);
    // Escape drops the typed text but keeps the focus, and the row still holds the old value.
    QCOMPARE(name->toPlainText(), QStringLiteral("Alt"));
    QVERIFY(name->hasFocus());
    QCOMPARE(value("Name"), QStringLiteral("Alt"));
}

void TestTextEditItem::checkBoxToggles()
{
    TextEditItem* box = field("Kreuz");
    QVERIFY(box->isCheckBox());
    // The preview lays the page out again after the toggle; the new box may take the old one's address.
    QPointer<TextEditItem> before(box);
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    press.setButton(Qt::LeftButton);
    // Sent directly to the item, so the events need no position. Press and release together make
    // the click.
    m_widget->getPageRenderer()->sendEvent(box, &press);
    QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
    release.setButton(Qt::LeftButton);
    m_widget->getPageRenderer()->sendEvent(box, &release);
    // A click toggles the box without giving it the focus. The old item may still be read here
    // because the page is rebuilt only later, from the event loop.
    QVERIFY(!box->hasFocus());
    QTRY_COMPARE(value("Kreuz"), QStringLiteral("X"));

    // Space on the focused box toggles it back.
    QTRY_VERIFY(!before && field("Kreuz"));
    field("Kreuz")->setFocus();
    QCOMPARE(field("Kreuz")->toPlainText(), QStringLiteral("X"));
    key(Qt::Key_Space);
    key(Qt::Key_Space, QEvent::KeyRelease);
    // An empty string, and not "<keine Zeile>", is expected: clearing the box empties the value
    // but keeps the row.
    QTRY_COMPARE(value("Kreuz"), QString());
}

void TestTextEditItem::hoverFill()
{
    TextEditItem* name = field("Name");
    QCOMPARE(name->hoverBrush().color(), QColor(192, 192, 255, 125));
    QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
    m_widget->getPageRenderer()->sendEvent(name, &enter);
    QVERIFY(name->isHovered());
    // Painted as on screen (a pixmap; an image is the page of the PNG export, which shows no highlight).
    auto paintField = [name] {
        QPixmap screen(name->boundingRect().size().toSize());
        screen.fill(Qt::white);
        {
            // The inner block ends the painter before the pixmap is converted to an image.
            QPainter painter(&screen);
            QStyleOptionGraphicsItem option;
            name->paint(&painter, &option, nullptr);
        }
        const QImage image = screen.toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    };
    QVERIFY(paintField() != QColor(Qt::white));
    // With focus the focus fill replaces it; the default focus brush is empty.
    name->setFocus();
    name->setFocusBrush(QBrush(Qt::green));
    // The brush is opaque, so the pixel can be compared exactly, and the focused field is empty,
    // so no letter can lie on it.
    QCOMPARE(paintField(), QColor(Qt::green));
}

void TestTextEditItem::withoutTableNothingIsWritten()
{
    // The page's edit table index names a node that is no table.
    Node other("Daten");
    other.addChild(std::make_unique<Node>("Steuerpflichtiger"));
    m_widget->setRootNode(&other);
    QVERIFY(m_widget->reRender() == 1);
    // Looked up only after reRender(), which has built new items for the other tree.
    TextEditItem* name = field("Name");
    QPointer<TextEditItem> kept(name);
    name->setFocus();
    // With no table behind it the field keeps its placeholder even with the focus, unlike in
    // missingKeyGetsRowWhenWritten().
    QCOMPARE(name->toPlainText(), QStringLiteral("Name"));
    name->setPlainText(QStringLiteral("Wert"));
    name->clearFocus();
    QTest::qWait(20);
    QVERIFY(kept);
    QCOMPARE(m_table->getRowCount(), uint16_t(0));
    // The other tree lives on this function's stack, so the widget has to get the shared tree back
    // before the function returns.
    m_widget->setRootNode(m_root.get());
    QCOMPARE(m_widget->reRender(), 1);
}

QTEST_MAIN(TestTextEditItem)
#include "tst_texteditem.moc"
