// ctest-labels: widget
#include "belegmanager.h"
#include "dcdocbeleg.h"
#include "dcdocconverterjson.h"
#include "dcdocviewmodel.h"
#include "labeldelegate.h"
#include "linkcolumndelegate.h"
#include "metricmanager.h"
#include "receiptstestenvironment.h"
#include "storagemanagersqlite.h"
#include "summarycolumndelegate.h"

#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {
// Records every write, also one that changes nothing.
class RecordingModel : public QStandardItemModel
{
public:
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        writes.append({ index.row(), role });
        return QStandardItemModel::setData(index, value, role);
    }
    QList<QPair<int, int>> writes;
};

// Records every text the style draws: where, how aligned, in which font.
class TextRecordingStyle : public QProxyStyle
{
public:
    struct Text
    {
        QRect rect;
        int flags = 0;
        QString text;
        QFont font;
    };

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
        const QString& text, QPalette::ColorRole textRole) const override
    {
        texts.append({ rect, flags, text, painter->font() });
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
    }

    mutable QList<Text> texts;
};

// The painted summary cell of the first row of the model: the texts the delegate drew, and the picture.
QList<TextRecordingStyle::Text> paintSummary(const QAbstractItemModel& model, const QRect& cell, QImage& picture)
{
    // The widget does not own its style.
    TextRecordingStyle style;
    QWidget view;
    view.setStyle(&style);
    QFont font = view.font();
    font.setPointSize(10);
    SummaryColumnDelegate delegate(nullptr);
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.widget = &view;
    option.rect = cell;
    option.font = font;
    option.palette.setColor(QPalette::Text, Qt::black);
    picture = QImage(cell.right() + 11, cell.bottom() + 11, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setFont(font);
    delegate.paint(&painter, option, model.index(0, 2));
    painter.end();
    return style.texts;
}

// Whether any pixel inside the rectangle differs from white.
bool inked(const QImage& picture, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (picture.pixel(x, y) != qRgb(255, 255, 255))
                return true;
        }
    }
    return false;
}
} // namespace

// The link, summary and chip delegates, driven through real views.
class TestMainTableDelegates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void linkColumn();
    void summaryTexts();
    void elidedText();
    void chipsAndRemoveButton();
    void chipNarrowerWithScrollBar();
    void longChipNameEndsInEllipsis();

private:
    TestSandbox m_sandbox;
};

void TestMainTableDelegates::initTestCase()
{
    QVERIFY(ReceiptsTest::setUp(m_sandbox));
}

void TestMainTableDelegates::linkColumn()
{
    BelegManager core;
    int code = -1;
    StorageManagerSQLite* storage = BelegManager::createStorage(m_sandbox.root(), code);
    QVERIFY(storage);
    core.openDatabase(storage);
    DcDocManager* registry = core.docManager();
    DcDocument* receipt = registry->createDocument(3);
    receipt->initNew();
    receipt->setName(QStringLiteral("Quittung"));
    registry->addDocument(receipt);
    DcDocument* taxCase = registry->createDocument(7);
    taxCase->initNew();
    registry->addDocument(taxCase);

    QTableView view;
    view.setModel(registry->viewModel(2));
    auto* delegate = new LinkColumnDelegate(&view);
    view.setItemDelegateForColumn(1, delegate);
    view.resize(600, 200);
    view.setColumnWidth(1, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QModelIndex cell = registry->viewModel(2)->index(0, 1);
    const QRect rect = view.visualRect(cell);
    const QPoint farRight(rect.right() - 3, rect.center().y());

    auto pixmapOf = [&]() {
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.state.setFlag(QStyle::State_Enabled, cell.flags().testFlag(Qt::ItemIsEnabled));
        option.checkState = Qt::CheckState(cell.data(Qt::CheckStateRole).toInt());
        return LinkColumnDelegate::pixmapName(option);
    };
    // Without a reference the static symbol, and a click changes nothing.
    QCOMPARE(pixmapOf(), QStringLiteral("table_linked-off"));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, farRight);
    QCOMPARE(receipt->linkStateByUuid(taxCase->uuid()), 0);

    DcDocConverterJson converter(registry, 0, 0);
    converter.setReferenceTarget(DcLinkTargetUuid(taxCase->uuid(), 7, QStringLiteral("Spende"), QString()));
    QVERIFY(core.setReferenceFromJson(converter.toJson(1)));
    QCOMPARE(pixmapOf(), QStringLiteral("table_linked_switch-off"));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, farRight);
    QCOMPARE(pixmapOf(), QStringLiteral("table_linked_switch-on"));
    QVERIFY(receipt->linkStateOfTarget(core.referenceTarget()) == 3);
    // A right click leaves the link alone.
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, farRight);
    QCOMPARE(pixmapOf(), QStringLiteral("table_linked_switch-on"));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, farRight);
    QCOMPARE(pixmapOf(), QStringLiteral("table_linked_switch-off"));
    QCOMPARE(delegate->sizeHint(QStyleOptionViewItem(), cell), MetricManager::instance()->scale(QSize(36, 20)));
}

void TestMainTableDelegates::summaryTexts()
{
    QCOMPARE(SummaryColumnDelegate::amountText(1234.5), QStringLiteral("1.234,50 €"));
    QCOMPARE(SummaryColumnDelegate::amountText(QVariant()), QStringLiteral("0,00 €"));

    // Two lines in a cell of 400 x 60 at (10, 20): the content lies 5 pixels inside, the upper line takes
    // 60 % of its height; the right column holds amount and date, the rest is split between
    // categories and persons.
    QStandardItemModel model(1, 16);
    model.setData(model.index(0, 2), QStringLiteral("Apotheke am Markt"));
    model.setData(model.index(0, 9), QDate(2024, 2, 25));
    model.setData(model.index(0, 10), 1234.5);
    model.setData(model.index(0, 14), QStringLiteral("Arzt, Apotheke"));
    model.setData(model.index(0, 15), QStringLiteral("Anna"));
    const QRect cell(10, 20, 400, 60);
    QImage picture;
    QList<TextRecordingStyle::Text> texts = paintSummary(model, cell, picture);
    QCOMPARE(texts.size(), 5);
    const int left = 400 - MetricManager::instance()->scale(90);
    const QRect content = cell.adjusted(5, 5, -5, -5);
    const int upper = content.height() * 60 / 100;
    const int lowerTop = content.top() + upper;
    const int lowerHeight = content.height() - upper;
    const int rightWidth = content.right() - (content.left() + left) + 1;
    struct Expected
    {
        QString text;
        QRect rect;
        Qt::Alignment alignment;
        int pointSize;
    };
    const Expected expected[] = {
        { QStringLiteral("Apotheke am Markt"), QRect(content.left(), content.top(), left, upper), Qt::AlignLeft, 10 },
        { QStringLiteral("1.234,50 €"), QRect(content.left() + left, content.top(), rightWidth, upper), Qt::AlignRight,
            10 },
        { QStringLiteral("Arzt, Apotheke"), QRect(content.left(), lowerTop, left / 2, lowerHeight), Qt::AlignLeft, 9 },
        { QStringLiteral("Anna"), QRect(content.left() + left / 2, lowerTop, left - left / 2, lowerHeight),
            Qt::AlignLeft, 9 },
        { QStringLiteral("25.02.2024"), QRect(content.left() + left, lowerTop, rightWidth, lowerHeight), Qt::AlignRight,
            9 },
    };
    for (int index = 0; index < 5; ++index) {
        const TextRecordingStyle::Text& drawn = texts.at(index);
        QCOMPARE(drawn.text, expected[index].text);
        QCOMPARE(drawn.rect, expected[index].rect);
        QCOMPARE(Qt::Alignment(drawn.flags), expected[index].alignment | Qt::AlignVCenter);
        QCOMPARE(drawn.font.pointSize(), expected[index].pointSize);
        // Each text is really painted inside its own rectangle.
        QVERIFY2(inked(picture, drawn.rect), qPrintable(drawn.text));
    }
    // Nothing is painted outside the content rectangle.
    QVERIFY(!inked(picture, QRect(cell.left(), cell.top(), cell.width(), 5)));
    QVERIFY(!inked(picture, QRect(cell.right() - 4, cell.top(), 5, cell.height())));
    // The amount and the date end at the right edge of the content, the name starts at its left.
    QVERIFY(inked(picture, QRect(content.right() - 8, content.top(), 9, upper)));
    QVERIFY(inked(picture, QRect(content.right() - 8, lowerTop, 9, lowerHeight)));
    QVERIFY(inked(picture, QRect(content.left(), content.top(), 8, upper)));

    // A receipt without date and amount: no date, an amount of 0,00 €.
    QStandardItemModel bare(1, 16);
    bare.setData(bare.index(0, 2), QStringLiteral("Ohne alles*"));
    texts = paintSummary(bare, cell, picture);
    QCOMPARE(texts.size(), 5);
    QCOMPARE(texts.at(1).text, QStringLiteral("0,00 €"));
    QVERIFY(texts.at(4).text.isEmpty());
    QVERIFY(!inked(picture, expected[4].rect));
}

void TestMainTableDelegates::elidedText()
{
    const QFont font;
    const QFontMetrics metrics(font);
    const QString shortText = QStringLiteral("Arzt");
    const QRect wide(0, 0, metrics.horizontalAdvance(shortText) + 10, 20);
    QCOMPARE(SummaryColumnDelegate::elidedText(font, shortText, wide), shortText);
    const QString longText = QStringLiteral("Arzt, Apotheke, Krankengymnastik, Fahrtkosten, Brille");
    const QString cut = SummaryColumnDelegate::elidedText(font, longText, QRect(0, 0, 80, 20));
    QVERIFY(cut.endsWith(QStringLiteral("...")));
    QVERIFY(cut.size() < longText.size());
    QVERIFY(longText.startsWith(cut.chopped(3)));
    // No room at all: nothing of the text is left but the dots.
    QCOMPARE(SummaryColumnDelegate::elidedText(font, longText, QRect(0, 0, 0, 20)).right(3), QStringLiteral("..."));
}

void TestMainTableDelegates::chipsAndRemoveButton()
{
    constexpr int removableRole = Qt::UserRole + 2;
    RecordingModel model;
    for (const char* name : { "Arzt", "Bahn" }) {
        auto* item = new QStandardItem(QString::fromLatin1(name));
        item->setData(true, removableRole);
        model.appendRow(item);
    }
    QListView view;
    view.setModel(&model);
    view.resize(300, 200);
    auto* removing = new LabelDelegate(removableRole, &view);
    view.setItemDelegate(removing);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(
        removing->sizeHint(QStyleOptionViewItem(), model.index(0, 0)).height(), MetricManager::instance()->scale(38));

    auto clickRemove = [&](int row) {
        const QRect chip = removing->chipRect(view.visualRect(model.index(row, 0)));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, removing->removeButtonRect(chip, 1).center());
    };
    int asked = 0;
    removing->setRemoveCheck([&asked](DcDocument*) {
        ++asked;
        return false;
    });
    clickRemove(0);
    QCOMPARE(asked, 1);
    // The refusal keeps the model as it was.
    QCOMPARE(model.index(0, 0).data(removableRole).toBool(), true);

    QVERIFY(model.writes.isEmpty());
    // Accepted: the role is written true (the model's meaning of it removes the entry).
    removing->setRemoveCheck([](DcDocument*) { return true; });
    clickRemove(1);
    QCOMPARE(model.writes, (QList<QPair<int, int>> { { 1, removableRole } }));

    // Role 256: never removable, the click goes on to the base delegate and writes nothing.
    auto* fixed = new LabelDelegate(Qt::UserRole, &view);
    view.setItemDelegate(fixed);
    model.writes.clear();
    const QRect chip = fixed->chipRect(view.visualRect(model.index(0, 0)));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, fixed->removeButtonRect(chip, 1).center());
    QVERIFY(model.writes.isEmpty());
}

void TestMainTableDelegates::chipNarrowerWithScrollBar()
{
    QStandardItemModel model;
    for (int row = 0; row < 3; ++row)
        model.appendRow(new QStandardItem(QStringLiteral("Eintrag %1").arg(row)));
    QListView view;
    view.setModel(&model);
    auto* delegate = new LabelDelegate(Qt::UserRole + 2, &view);
    view.setItemDelegate(delegate);
    view.resize(300, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QRect item(0, 0, 280, 38);
    QVERIFY(!view.verticalScrollBar()->isVisible());
    const int wide = delegate->chipRect(item).width();
    for (int row = 3; row < 60; ++row)
        model.appendRow(new QStandardItem(QStringLiteral("Eintrag %1").arg(row)));
    QTRY_VERIFY(view.verticalScrollBar()->isVisible());
    QCOMPARE(delegate->chipRect(item).width(), wide - MetricManager::instance()->scale(20));
    QCOMPARE(delegate->chipRect(item).height(), 38 - 2 * MetricManager::instance()->scale(4));
}

void TestMainTableDelegates::longChipNameEndsInEllipsis()
{
    const QString longName = QStringLiteral("Haushaltsnahe Dienstleistungen und Handwerkerleistungen");
    QStandardItemModel model;
    for (const QString& name : { QStringLiteral("Arzt"), longName }) {
        auto* item = new QStandardItem(name);
        item->setData(true, Qt::UserRole + 2);
        model.appendRow(item);
    }
    // The widget does not own its style.
    TextRecordingStyle style;
    QListView view;
    view.setStyle(&style);
    view.setModel(&model);
    view.setItemDelegate(new LabelDelegate(Qt::UserRole + 2, &view));
    view.resize(200, 120);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    style.texts.clear();
    view.viewport()->grab();
    QCOMPARE(style.texts.size(), 2);
    QCOMPARE(style.texts.first().text, QStringLiteral("Arzt"));
    // The long name is cut where the chip's text room ends, and says so.
    const TextRecordingStyle::Text cut = style.texts.last();
    QVERIFY2(cut.text.endsWith(QChar(0x2026)), qPrintable(cut.text));
    QVERIFY(longName.startsWith(cut.text.chopped(1)));
    QVERIFY(cut.text.size() > 3);
    QVERIFY(QFontMetrics(cut.font).horizontalAdvance(cut.text) <= cut.rect.width());
    QVERIFY(cut.rect.right() < view.viewport()->width());
}

QTEST_MAIN(TestMainTableDelegates)
#include "tst_maintabledelegates.moc"
