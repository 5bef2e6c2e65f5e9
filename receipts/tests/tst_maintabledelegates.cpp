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
#include <QTextBoundaryFinder>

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

// The columns of the band that hold any ink, left to right.
QList<int> inkedColumns(const QImage& picture, int top, int bottom)
{
    QList<int> columns;
    for (int x = 0; x < picture.width(); ++x) {
        if (inked(picture, QRect(x, top, 1, bottom - top + 1)))
            columns.append(x);
    }
    return columns;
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
    void summaryTextsKeepApart_data();
    void summaryTextsKeepApart();
    void elidedText_data();
    void elidedText();
    void elidedTextFitsOrIsShortened();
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
    // The persons begin a gap after the categories.
    const int gap = MetricManager::instance()->scale(10);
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
        { QStringLiteral("Anna"), QRect(content.left() + left / 2 + gap, lowerTop, left - left / 2 - gap, lowerHeight),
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

void TestMainTableDelegates::summaryTextsKeepApart_data()
{
    QTest::addColumn<int>("cellWidth");
    // The summary cell beside the compact filter and the detail panel in a window of the default
    // size, a little wider, and as wide as the table alone at its compact threshold.
    QTest::newRow("narrow") << 230;
    QTest::newRow("medium") << 340;
    QTest::newRow("threshold") << 600;
}

void TestMainTableDelegates::summaryTextsKeepApart()
{
    QFETCH(int, cellWidth);
    QStandardItemModel model(1, 16);
    const QString name = QStringLiteral("Fahrkarte 'ICE 1234 Hamburg Hbf - München Hbf, 2. Klasse' 4711");
    model.setData(model.index(0, 2), name);
    model.setData(model.index(0, 9), QDate(2024, 2, 25));
    model.setData(model.index(0, 10), 89.9);
    model.setData(model.index(0, 14),
        QStringLiteral("Reisekosten, Zahnarzt, Augenarzt, Krankengymnastik, Haushaltsnahe Dienstleistungen"));
    model.setData(model.index(0, 15), QStringLiteral("David Mustermann, Erika Mustermann"));
    const QRect cell(10, 20, cellWidth, 60);
    QImage picture;
    const QList<TextRecordingStyle::Text> texts = paintSummary(model, cell, picture);
    QCOMPARE(texts.size(), 5);
    const TextRecordingStyle::Text& drawnName = texts.at(0);
    const TextRecordingStyle::Text& category = texts.at(2);
    const TextRecordingStyle::Text& person = texts.at(3);

    // Every text fits its rectangle as measured; one that is too wide keeps its start and ends in
    // "...". In the narrow cell all three are shortened.
    const struct
    {
        const TextRecordingStyle::Text& drawn;
        int column;
    } shortened[] = { { drawnName, 2 }, { category, 14 }, { person, 15 } };
    for (const auto& [drawn, column] : shortened) {
        const QString whole = model.index(0, column).data().toString();
        const QFontMetrics metrics(drawn.font);
        QVERIFY2(metrics.horizontalAdvance(drawn.text) <= drawn.rect.width(), qPrintable(drawn.text));
        if (metrics.horizontalAdvance(whole) <= drawn.rect.width()) {
            QCOMPARE(drawn.text, whole);
            QVERIFY(cellWidth > 230);
            continue;
        }
        QVERIFY2(drawn.text.endsWith(QStringLiteral("...")), qPrintable(drawn.text));
        QVERIFY2(whole.startsWith(drawn.text.chopped(3)), qPrintable(drawn.text));
    }
    // Category and person stay apart: a gap lies between their rectangles, and between their ink.
    const int gap = MetricManager::instance()->scale(8);
    QVERIFY2(person.rect.left() - category.rect.right() > gap,
        qPrintable(QStringLiteral("%1 %2").arg(category.rect.right()).arg(person.rect.left())));
    const QRect lowerLine = category.rect.united(person.rect);
    const QList<int> ink = inkedColumns(picture, lowerLine.top(), lowerLine.bottom());
    int widest = 0;
    for (int index = 1; index < ink.size(); ++index) {
        if (ink.at(index - 1) >= category.rect.left() && ink.at(index) <= person.rect.right())
            widest = qMax(widest, ink.at(index) - ink.at(index - 1) - 1);
    }
    QVERIFY2(widest >= gap, qPrintable(QString::number(widest)));
    // Nothing of the category is painted into the person's rectangle.
    QImage categoryOnly;
    QStandardItemModel alone(1, 16);
    alone.setData(alone.index(0, 14), model.index(0, 14).data());
    paintSummary(alone, cell, categoryOnly);
    QVERIFY(!inked(categoryOnly, person.rect));
}

void TestMainTableDelegates::elidedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("pointSize");
    const QString categories = QStringLiteral("Reisekosten, Zahnarzt, Augenarzt");
    for (int width : { 60, 90, 120, 150 }) {
        QTest::addRow("categories in %d", width) << categories << width << 9;
        QTest::addRow("wide then narrow in %d", width)
            << QStringLiteral("WWWWWWWWWWiiiiiiiiiiiiiiiiiiii") << width << 10;
        QTest::addRow("long name in %d", width)
            << QStringLiteral("Fahrkarte 'ICE 1234 Hamburg - München' 4711") << width << 10;
    }
    // A letter with its combining accent, and a character outside the basic plane, are never split.
    QTest::newRow("accents") << QStringLiteral("Cafe\u0301 Cafe\u0301 Cafe\u0301 Cafe\u0301 Cafe\u0301") << 70 << 10;
    QTest::newRow("surrogates") << QStringLiteral("Geschenk \U0001F381\U0001F381\U0001F381\U0001F381 Oma") << 70 << 10;
}

void TestMainTableDelegates::elidedText()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, pointSize);
    QFont font;
    font.setPointSize(pointSize);
    const QFontMetrics metrics(font);
    QVERIFY(metrics.horizontalAdvance(text) > width);
    const QString cut = SummaryColumnDelegate::elidedText(font, text, QRect(0, 0, width, 20));
    QVERIFY2(cut.endsWith(QStringLiteral("...")), qPrintable(cut));
    const QString kept = cut.chopped(3);
    QVERIFY2(text.startsWith(kept), qPrintable(cut));
    // Measured, not estimated: the text with its dots fits.
    QVERIFY2(metrics.horizontalAdvance(cut) <= width,
        qPrintable(QStringLiteral("%1: %2 > %3").arg(cut).arg(metrics.horizontalAdvance(cut)).arg(width)));
    // As much as fits is kept: one more character would not fit.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    characters.setPosition(int(kept.size()));
    QVERIFY(characters.isAtBoundary());
    const qsizetype next = characters.toNextBoundary();
    QVERIFY2(metrics.horizontalAdvance(text.left(next) + QStringLiteral("...")) > width, qPrintable(cut));
}

void TestMainTableDelegates::elidedTextFitsOrIsShortened()
{
    const QFont font;
    const QFontMetrics metrics(font);
    const QString shortText = QStringLiteral("Arzt");
    const QRect wide(0, 0, metrics.horizontalAdvance(shortText) + 10, 20);
    QCOMPARE(SummaryColumnDelegate::elidedText(font, shortText, wide), shortText);
    // A text exactly as wide as the rectangle stays whole.
    const QRect exact(0, 0, metrics.horizontalAdvance(shortText), 20);
    QCOMPARE(SummaryColumnDelegate::elidedText(font, shortText, exact), shortText);
    // No room at all: nothing of the text is left but the dots.
    const QString longText = QStringLiteral("Arzt, Apotheke, Krankengymnastik, Fahrtkosten, Brille");
    QCOMPARE(SummaryColumnDelegate::elidedText(font, longText, QRect(0, 0, 0, 20)), QStringLiteral("..."));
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
