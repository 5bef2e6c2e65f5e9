// ctest-labels: widget
#include "modeinfos.h"
#include "picturefixture.h"
#include "taxcasefixture.h"
#include "taxfiledelegatefunctions.h"
#include "taxfilefunctions.h"
#include "taxfileiconsitemdelegate.h"
#include "taxfilelistitemdelegate.h"
#include "taxfilemanager.h"
#include "taxfilesfiltermodel.h"
#include "taxfilesmodel.h"
#include "taxfilestoragesimplefolder.h"

#include <QDateTime>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolTip>

#include <climits>

namespace {

// Checks the tile and list-row delegates that show tax files, together with the free functions
// that compute their texts and rectangles. init() builds a fresh two-row model and a shown icon
// view with the tile delegate, and cleanup() takes them down again. Mouse events go to
// editorEvent() directly or through the view, and the resulting requests come back as signals. A
// tile's menu and tool tips also depend on painting, so the tests set a simulated mouse position
// with moveMouse() and then call paintTile(). Painted words are read back through a paint device
// that records text.
const char* const modeInfosText = "[ModeInfos]\nModes=est,gew\nProductYear=2025\nTaxFolderPrefix=Steuerfall\n"
                                  "[est]\nName=Einkommensteuer\nSuffix=est\n[gew]\nName=Gewerbesteuer\nSuffix=gew\n";

// Builds one model row with the roles the delegates read. The path is put together from name and
// mode, so "Anna Müller 2024" with "est" gives "/daten/Anna Müller 2024.est", which the folder and
// tool tip tests expect. The mode name is the same for every mode.
QStandardItem* taxFileItem(const QString& id, const QString& name, const QString& mode, const QString& comment)
{
    auto* item = new QStandardItem(name);
    item->setData(id, TaxFilesModel::TaxFileIdRole);
    item->setData(name, TaxFilesModel::DisplayNameRole);
    item->setData(QDateTime(QDate(2025, 3, 4), QTime(10, 0)), TaxFilesModel::ModifiedRole);
    // The two-argument arg() replaces both places in one pass, so a "%2" inside a name would stay
    // as it is.
    item->setData(QStringLiteral("/daten/%1.%2").arg(name, mode), TaxFilesModel::FilePathRole);
    item->setData(mode, TaxFilesModel::ModeRole);
    item->setData(QStringLiteral("Einkommensteuer"), TaxFilesModel::ModeNameRole);
    item->setData(comment, TaxFilesModel::CommentRole);
    // Both times are null, which stands for a file that was never sent and has no assessment.
    item->setData(QDateTime(), TaxFilesModel::ElsterTransferTimeRole);
    item->setData(QDateTime(), TaxFilesModel::ElsterBescheidTimeRole);
    return item;
}

// Local and global position are the same here, so the delegates must take the click position from
// the local one. On a release the button is no longer held, so the set of held buttons is empty,
// as Qt itself reports it.
QMouseEvent mouseEvent(QEvent::Type type, const QPoint& position, Qt::MouseButton button)
{
    return QMouseEvent(type, QPointF(position), QPointF(position), button,
        type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
}

// A list delegate whose context menu does not block: it records the entries and picks one by text.
class ListDelegate : public TaxFileListItemDelegate
{
public:
    using TaxFileListItemDelegate::TaxFileListItemDelegate;

    // Text of the entry to pick. An empty string matches none of the entries, which plays a user
    // closing the menu without a choice.
    QString choice;
    QStringList shownEntries;
    // Counts openings, so a test can tell a dismissed menu from one that was not opened at all.
    int menus = 0;

protected:
    // Returns null when no entry matches, as QMenu::exec() does for a dismissed menu. Separators
    // are recorded as "-", so a test checks their place too, but they cannot be chosen.
    QAction* execContextMenu(QMenu* menu, const QPoint&) override
    {
        ++menus;
        shownEntries.clear();
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            shownEntries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
            if (!action->isSeparator() && action->text() == choice)
                chosen = action;
        }
        return chosen;
    }
};

// A list delegate over six column widgets of one width, the columns in the table's order.
struct ListRows
{
    // The roles are matched to the columns by position, so their order has to follow
    // makeColumns(): the name is column 0 and the "more" column is column 5.
    ListRows(ModeInfos* modeInfos, int columnWidth)
        : delegate(nullptr, modeInfos, makeColumns(columnWidth),
            { TaxFilesModel::DisplayNameRole, TaxFilesModel::ModeNameRole, TaxFilesModel::ModifiedRole,
                TaxFilesModel::ElsterTransferTimeRole, TaxFilesModel::CommentRole, TaxFilesModel::MoreColumnRole })
    { }

    // Runs while the delegate member is being initialised and may therefore use only header, which
    // is already built. With a width of 120 the columns start at 0, 120, 240 up to 600 and end at
    // 720.
    std::vector<QWidget*> makeColumns(int columnWidth)
    {
        std::vector<QWidget*> columns;
        for (int column = 0; column < 6; ++column) {
            auto* columnWidget = new QWidget(&header);
            columnWidget->setGeometry(column * columnWidth, 0, columnWidth, 30);
            columns.push_back(columnWidget);
        }
        return columns;
    }

    // Must stay declared before delegate: it is built first to be the parent of the columns, and
    // destroyed last, so the column widgets outlive the delegate that was given them.
    QWidget header;
    TaxFileListItemDelegate delegate;
};

// A paint device that keeps the texts drawn on it, line by line, as a reader sees them.
class TextRecorder : public QPaintDevice
{
public:
    explicit TextRecorder(const QSize& size)
        : m_engine(this)
        , m_size(size)
    { }
    ~TextRecorder() override { m_engine.setActive(false); }

    // The interface asks for a non-const engine from a const method, hence the cast. The engine
    // remains a member of the device; callers do not own it.
    QPaintEngine* paintEngine() const override { return const_cast<Engine*>(&m_engine); }
    // Everything drawn, the pieces joined by blanks and white space made single.
    QString text() const { return m_texts.join(QLatin1Char(' ')).simplified(); }

protected:
    // Describes a screen of 96 dpi with a pixel ratio of 1, so font sizes and layout do not depend
    // on the machine's real screen.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            // Pixels to millimetres at 96 dpi: 25.4 / 96 written as 254 / 960 to stay in integers.
            // A width of 1200 gives 317, the fraction being dropped.
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmNumColors:
            // The colour count of a 32-bit device does not fit into an int, so the largest int is
            // reported.
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // This metric is the pixel ratio times a fixed scale, so a ratio of 1 is the scale
            // itself.
            return int(devicePixelRatioFScale());
        }
        // Reached for any metric not listed above.
        return 0;
    }

private:
    // Swallows shapes and pictures and passes text on to the recorder. It claims all features so
    // that QPainter does not emulate missing ones by drawing something else in place of the text
    // items.
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(TextRecorder* recorder)
            : QPaintEngine(QPaintEngine::AllFeatures)
            , m_recorder(recorder)
        { }
        // A false here would make QPainter refuse to start, and nothing would be recorded.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override { }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
        void drawPath(const QPainterPath&) override { }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override { }
        // Keeps the string and drops the position, so the recorded order is the order of drawing
        // and not necessarily that on the screen.
        void drawTextItem(const QPointF&, const QTextItem& textItem) override
        {
            m_recorder->m_texts.append(textItem.text());
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        // Points back to the device that contains this engine, so it is valid as long as the
        // engine exists.
        TextRecorder* m_recorder;
    };

    Engine m_engine;
    QSize m_size;
    QStringList m_texts;
};

} // namespace

// Qt Test calls the slots in the order they are declared. A slot with a matching _data slot runs
// once per table row, and init() and cleanup() surround each of these runs, so a row can change
// the model, the zoom or the mouse without affecting the next one.
class TestTaxFileDelegates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void texts_data();
    void texts();
    void sendState_data();
    void sendState();
    void commentToolTipIsEscapedHtml_data();
    void commentToolTipIsEscapedHtml();
    void sizeHints_data();
    void sizeHints();
    void tileLayoutIsScaledOnce_data();
    void tileLayoutIsScaledOnce();
    void renamePencilPlacement_data();
    void renamePencilPlacement();
    void listTextRectangles();

    void tileClicksBecomeRequests();
    void tileMenuOpensAndClosesWithPainting();
    void tileClicksReachTheDelegateThroughTheView();
    void tileToolTips();
    void tilesAndRowsPaintWithoutData();
    void rowClicksBecomeRequests_data();
    void rowClicksBecomeRequests();
    void rowToolTips();
    void unreadableFilesSayTheyCannotBeRead();

private:
    QStyleOptionViewItem tileOption(const QModelIndex& index) const;
    void paintTile(const QModelIndex& index);
    // Puts the mouse at a position of the view's viewport.
    void moveMouse(const QPoint& viewportPosition);

    // Temporary folder for the whole run; it holds the test pictures and the data folder of the
    // unreadable files.
    TestSandbox m_sandbox;
    ModeInfos* m_modeInfos = nullptr;
    QStandardItemModel* m_model = nullptr;
    QListView* m_view = nullptr;
    // Set by init() together with the view. cleanup() does not reset it, so it must not be used
    // before the next init().
    TaxFileIconsItemDelegate* m_tiles = nullptr;
    // The position the delegates get as the cursor, in global coordinates. moveMouse() writes it,
    // and the real mouse plays no part.
    QPoint m_globalMouse;
};

// Sets up what all tests share. The est picture is 48 x 48, which is why tests of the first row
// pass QSize(48, 48) to taxFileTileLayout(). There is no picture for gew, so tests of the second
// row pass an empty size. A changed picture size has to be changed there as well.
void TestTaxFileDelegates::initTestCase()
{
    QVERIFY(m_sandbox.isValid());
    QVERIFY(loadTestPictures(m_sandbox,
        { { QStringLiteral("sc_modus_est"), QSize(48, 48), Qt::darkCyan },
            { QStringLiteral("sc_umbenennen"), QSize(20, 20), Qt::darkBlue },
            { QStringLiteral("sc_umbenennen-h"), QSize(20, 20), Qt::white },
            { QStringLiteral("sc_speicherort_oeffnen"), QSize(20, 20), Qt::darkBlue },
            { QStringLiteral("secondary-chevron-right"), QSize(16, 16), Qt::darkBlue },
            { QStringLiteral("sc_mehr"), QSize(24, 24), Qt::darkBlue } }));
    // The lambda reads the member at each call, so moveMouse() takes effect without installing the
    // source again. It captures this and must not be called once the test object is gone.
    setDelegateCursorSource([this] { return m_globalMouse; });
}

// The zoom is set first, because the view and its tiles are laid out with it. Row 0 has a mode
// picture and a one-line comment; row 1 has no picture and a five-line comment with markup.
// Several tests rely on these differences.
void TestTaxFileDelegates::init()
{
    QVERIFY(setTestScale(100));
    m_modeInfos = new ModeInfos(QString::fromLatin1(modeInfosText), true);
    m_model = new QStandardItemModel;
    m_model->appendRow(taxFileItem(QStringLiteral("id-1"), QStringLiteral("Anna Müller 2024"), QStringLiteral("est"),
        QStringLiteral("Belege vollständig")));
    m_model->appendRow(taxFileItem(QStringLiteral("id-2"), QStringLiteral("Bäckerei Sonne"), QStringLiteral("gew"),
        QStringLiteral("Zeile 1\nZeile 2\nZeile 3\nZeile 4 <b>fett</b>\nZeile 5")));
    m_view = new QListView;
    m_view->setViewMode(QListView::IconMode);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setMouseTracking(true);
    m_view->setModel(m_model);
    m_tiles = new TaxFileIconsItemDelegate(m_view, m_modeInfos);
    m_view->setItemDelegate(m_tiles);
    m_view->resize(800, 600);
    m_view->show();
    // Waits until the window is on the screen, since later tests send clicks through the view and
    // use its item rectangles.
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    // Far outside the viewport, so nothing counts as hovered until a test moves the mouse.
    moveMouse(QPoint(-500, -500));
}

// Also runs after a failed test. The view goes before the model and mode infos it works with. The
// zoom check comes last because a failing QVERIFY returns at once and would skip the deletes.
void TestTaxFileDelegates::cleanup()
{
    // Tool tips are global to the application, so one left open would be seen by the next test.
    QToolTip::hideText();
    delete m_view;
    delete m_model;
    delete m_modeInfos;
    m_view = nullptr;
    m_model = nullptr;
    m_modeInfos = nullptr;
    QVERIFY(setTestScale(100));
}

// Gives the option the view would use for a tile. The index must belong to the view's model, or
// visualRect() has no rectangle for it.
QStyleOptionViewItem TestTaxFileDelegates::tileOption(const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    option.initFrom(m_view->viewport());
    // Set after initFrom(), which fills in the rectangle of the whole viewport.
    option.rect = m_view->visualRect(index);
    option.widget = m_view;
    return option;
}

// Paints one tile for its side effects: closing the menu, placing the pencil and showing a tool
// tip. The image itself is thrown away. It has the size of the viewport, so the tile lies at the
// same coordinates as in the view and as in the mouse position.
void TestTaxFileDelegates::paintTile(const QModelIndex& index)
{
    QImage image(m_view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    m_tiles->paint(&painter, tileOption(index), index);
}

void TestTaxFileDelegates::moveMouse(const QPoint& viewportPosition)
{
    m_globalMouse = m_view->viewport()->mapToGlobal(viewportPosition);
}

void TestTaxFileDelegates::texts_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    // The time of day is dropped, and day and month keep two digits.
    QTest::newRow("date") << QVariant(QDateTime(QDate(2025, 1, 9), QTime(23, 59))) << "09.01.2025";
    // A null date keeps the shape of a real one, while a null string and an invalid variant below
    // give an empty text.
    QTest::newRow("missing date") << QVariant(QDateTime()) << "__.__.____";
    QTest::newRow("text") << QVariant(QStringLiteral("Einkommensteuer")) << "Einkommensteuer";
    QTest::newRow("empty text") << QVariant(QString()) << "";
    QTest::newRow("no data") << QVariant() << "";
}

void TestTaxFileDelegates::texts()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(displayText(value), expected);
}

void TestTaxFileDelegates::sendState_data()
{
    QTest::addColumn<QDateTime>("transfer");
    QTest::addColumn<QDateTime>("bescheid");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("value");

    const QDateTime sent(QDate(2025, 4, 1), QTime(8, 0));
    const QDateTime assessed(QDate(2025, 6, 30), QTime(12, 0));
    QTest::newRow("never sent") << QDateTime() << QDateTime() << "Versandstatus"
                                << "nicht versendet";
    QTest::newRow("sent") << sent << QDateTime() << "Versendet am"
                          << "01.04.2025";
    // An assessment outranks the transfer, so its date is shown even though both dates are set.
    QTest::newRow("assessed") << sent << assessed << "Bescheid vom"
                              << "30.06.2025";
    QTest::newRow("assessed without transfer date") << QDateTime() << assessed << "Bescheid vom"
                                                    << "30.06.2025";
}

void TestTaxFileDelegates::sendState()
{
    QFETCH(QDateTime, transfer);
    QFETCH(QDateTime, bescheid);
    QFETCH(QString, caption);
    QFETCH(QString, value);

    QCOMPARE(sendStateText(transfer, bescheid), caption + QStringLiteral(": ") + value);
}

void TestTaxFileDelegates::commentToolTipIsEscapedHtml_data()
{
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("expected");

    // Stays empty without the html tags, because Qt shows no tool tip for an empty text.
    QTest::newRow("empty") << ""
                           << "";
    // A carriage return with line feed counts as one break, not two.
    QTest::newRow("line breaks") << "Zeile 1\r\nZeile 2\nZeile 3"
                                 << "<html>Zeile 1<br>Zeile 2<br>Zeile 3</html>";
    // The surrounding html tag makes Qt treat the tip as rich text, so the user's own characters
    // have to be escaped or they would be rendered as markup.
    QTest::newRow("markup is shown as text")
        << "<img src=\"x\"> & <b>fett</b>"
        << "<html>&lt;img src=&quot;x&quot;&gt; &amp; &lt;b&gt;fett&lt;/b&gt;</html>";
}

void TestTaxFileDelegates::commentToolTipIsEscapedHtml()
{
    QFETCH(QString, comment);
    QFETCH(QString, expected);
    QCOMPARE(commentToolTip(comment), expected);
}

void TestTaxFileDelegates::sizeHints_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QSize>("tile");
    QTest::addColumn<QSize>("row");

    QTest::newRow("100 %") << 100 << QSize(312, 250) << QSize(700, 50);
    // Tile and row height grow by 1.5: 250 becomes 375 and 50 becomes 75. The row width does not
    // scale, as it comes from the option.
    QTest::newRow("150 %") << 150 << QSize(468, 375) << QSize(700, 75);
}

void TestTaxFileDelegates::sizeHints()
{
    QFETCH(int, zoom);
    QFETCH(QSize, tile);
    QFETCH(QSize, row);

    QVERIFY(setTestScale(zoom));
    QStyleOptionViewItem option;
    // The height of 10 differs from both expected row heights, so a result copied from the option
    // would be noticed.
    option.rect = QRect(0, 0, 700, 10);
    QCOMPARE(m_tiles->sizeHint(option, m_model->index(0, 0)), tile);
    // The size hint needs neither parent nor columns, so both are left out.
    TaxFileListItemDelegate rows(nullptr, m_modeInfos, {}, {});
    QCOMPARE(rows.sizeHint(option, m_model->index(0, 0)), row);
}

// Expected rectangles for a tile, with the item position and the picture size as input. The first
// row uses an item at (10, 20), which shows that all parts move with the tile; its double-click
// area ends at 202, ten pixels above the buttons at 212.
void TestTaxFileDelegates::tileLayoutIsScaledOnce_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QRect>("item");
    QTest::addColumn<QSize>("icon");
    QTest::addColumn<QRect>("name");
    QTest::addColumn<QRect>("type");
    QTest::addColumn<QRect>("modifiedValue");
    QTest::addColumn<QRect>("commentValue");
    QTest::addColumn<QRect>("openButton");
    QTest::addColumn<QRect>("moreButton");
    QTest::addColumn<QRect>("renameEntry");
    QTest::addColumn<QRect>("openFolderEntry");
    QTest::addColumn<QRect>("doubleClickArea");

    QTest::newRow("100 %") << 100 << QRect(10, 20, 312, 250) << QSize(48, 48) << QRect(83, 20, 232, 52)
                           << QRect(83, 60, 242, 20) << QRect(130, 96, 188, 20) << QRect(130, 136, 188, 60)
                           << QRect(170, 212, 100, 40) << QRect(60, 212, 100, 40) << QRect(60, 132, 180, 40)
                           << QRect(60, 172, 180, 40) << QRect(10, 20, 312, 182);
    // The picture size comes in already scaled, 48 x 1.5 = 72, and must not be scaled again. The
    // name starts at 25 x 1.5, rounded to 38, plus 72 = 110; scaling the picture twice would put
    // it at 146.
    QTest::newRow("150 %") << 150 << QRect(0, 0, 468, 375) << QSize(72, 72) << QRect(110, 0, 348, 78)
                           << QRect(110, 60, 363, 30) << QRect(180, 114, 282, 30) << QRect(180, 174, 282, 90)
                           << QRect(240, 288, 150, 60) << QRect(75, 288, 150, 60) << QRect(75, 168, 270, 60)
                           << QRect(75, 228, 270, 60) << QRect(0, 0, 468, 273);
    // Without a picture the name and type move left by its 48 pixels, from 73 to 25 relative to
    // the tile. The values, buttons and menu entries keep their places.
    QTest::newRow("no mode picture") << 100 << QRect(0, 0, 312, 250) << QSize() << QRect(25, 0, 232, 52)
                                     << QRect(25, 40, 242, 20) << QRect(120, 76, 188, 20) << QRect(120, 116, 188, 60)
                                     << QRect(160, 192, 100, 40) << QRect(50, 192, 100, 40) << QRect(50, 112, 180, 40)
                                     << QRect(50, 152, 180, 40) << QRect(0, 0, 312, 182);
}

void TestTaxFileDelegates::tileLayoutIsScaledOnce()
{
    QFETCH(int, zoom);
    QFETCH(QRect, item);
    QFETCH(QSize, icon);

    QVERIFY(setTestScale(zoom));
    const TaxFileTileLayout layout = taxFileTileLayout(item, icon);
    // QTEST fetches the expected value itself from the column of that name, so those columns need
    // no QFETCH.
    QTEST(layout.name, "name");
    QTEST(layout.type, "type");
    QTEST(layout.modifiedValue, "modifiedValue");
    QTEST(layout.commentValue, "commentValue");
    QTEST(layout.openButton, "openButton");
    QTEST(layout.moreButton, "moreButton");
    QTEST(layout.menuEntryRename, "renameEntry");
    QTEST(layout.menuEntryOpenFolder, "openFolderEntry");
    // In the check below, bottom() is the last row of pixels inside the menu, so adding 1 gives
    // the first row under it.
    QTEST(layout.doubleClickArea, "doubleClickArea");
    // The menu sits directly above the "Mehr" button.
    QCOMPARE(layout.menu.bottom() + 1, layout.moreButton.top());
}

void TestTaxFileDelegates::renamePencilPlacement_data()
{
    QTest::addColumn<int>("textWidth");
    QTest::addColumn<bool>("elided");
    QTest::addColumn<QRect>("expected");

    // Name rectangle (100, 0, 200, 52), pencil 20 x 20: inset (52 - 20) / 2 = 16 at top and bottom.
    QTest::newRow("fits: behind the name with a gap") << 120 << false << QRect(230, 16, 20, 20);
    // With a gap of 10 the pencil would cover 290 to 310, but the rectangle ends at 300. It moves
    // back to 280, directly behind the text, which ends at 100 + 180.
    QTest::newRow("name fits, pencil does not: to the right edge") << 180 << false << QRect(280, 16, 20, 20);
    // The text ends at 285, so only 15 pixels are left. The pencil is cut to that width rather
    // than drawn over the name.
    QTest::newRow("name fills all but the pencil's room") << 185 << false << QRect(285, 16, 15, 20);
    // Same width as the second row but elided: the pencil takes the last 20 pixels, 280 to 300.
    QTest::newRow("elided: last pixels of the rectangle") << 180 << true << QRect(280, 16, 20, 20);
}

void TestTaxFileDelegates::renamePencilPlacement()
{
    QFETCH(int, textWidth);
    QFETCH(bool, elided);
    QFETCH(QRect, expected);
    QCOMPARE(renamePencilRect(QRect(100, 0, 200, 52), textWidth, elided, QSize(20, 20)), expected);
}

// The first check is the plain inset: 10 pixels at the left and right, 5 at the top and bottom, so
// 150 x 50 becomes 130 x 40. In the overflow case the text rectangle runs from 55 to 95 with its
// middle at 75; two lines are 34 high, so they start at 75 - 17 = 58.
void TestTaxFileDelegates::listTextRectangles()
{
    QVERIFY(setTestScale(100));
    QCOMPARE(listTextRect(QRect(200, 50, 150, 50)), QRect(210, 55, 130, 40));
    // Three lines of 17 pixels do not fit into 50: two lines, centred on the text rectangle.
    QCOMPARE(listOverflowTextRect(QRect(210, 55, 130, 40), 50, 17), QRect(210, 58, 130, 34));
    // 60 / 17 holds three whole lines, 51 pixels. The top stays in place and the rest is cut off
    // at the bottom.
    QCOMPARE(cutToWholeLines(QRect(0, 0, 100, 60), 17), QRect(0, 0, 100, 51));
}

// Plays a sequence of clicks on the first tile. The steps build on each other: the entries answer
// only after "Mehr" was clicked, and the menu stays open from then on because nothing is painted
// in between.
void TestTaxFileDelegates::tileClicksBecomeRequests()
{
    const QModelIndex index = m_model->index(0, 0);
    const QStyleOptionViewItem option = tileOption(index);
    const TaxFileTileLayout layout = taxFileTileLayout(option.rect, QSize(48, 48));
    QSignalSpy open(m_tiles, &TaxFileIconsItemDelegate::openTaxFile);
    QSignalSpy rename(m_tiles, &TaxFileIconsItemDelegate::renameTaxFile);
    QSignalSpy folder(m_tiles, &TaxFileIconsItemDelegate::openTaxFileFolder);
    QSignalSpy changed(m_model, &QAbstractItemModel::dataChanged);

    // Every event has to be reported as not handled, so that the view goes on with its own
    // processing. A failing QVERIFY leaves only the lambda; the test is marked as failed but runs
    // on.
    auto send = [&](QEvent::Type type, const QPoint& position, Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent event = mouseEvent(type, position, button);
        QVERIFY(!m_tiles->editorEvent(&event, m_model, option, index));
    };

    // 40 pixels above the middle of a tile 250 high is about 84 from its top, inside the
    // double-click area of 182.
    send(QEvent::MouseButtonDblClick, option.rect.center() - QPoint(0, 40));
    QCOMPARE(open.count(), 1);
    QCOMPARE(open.takeFirst().at(0).toString(), QStringLiteral("id-1"));
    // Ten pixels above the bottom edge is below the double-click area, in the strip of the
    // buttons.
    send(QEvent::MouseButtonDblClick, QPoint(option.rect.center().x(), option.rect.bottom() - 10));
    QCOMPARE(open.count(), 0);

    send(QEvent::MouseButtonRelease, layout.openButton.center());
    QCOMPARE(open.count(), 1);
    // The count stays at 1 because the right button is ignored on the tile's own buttons.
    send(QEvent::MouseButtonRelease, layout.openButton.center(), Qt::RightButton);
    QCOMPARE(open.count(), 1);
    open.clear();

    // Without an open menu, the menu's place is part of the tile and no entry.
    send(QEvent::MouseButtonRelease, layout.menuEntryRename.center());
    QCOMPARE(rename.count(), 0);

    send(QEvent::MouseButtonRelease, layout.moreButton.center());
    QCOMPARE(m_tiles->menuIndex(), index);
    // The signal covers this one tile, which is enough for the view to repaint it with its menu.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).value<QModelIndex>(), index);
    QCOMPARE(changed.first().at(1).value<QModelIndex>(), index);

    // With a menu open anywhere a double click opens nothing.
    send(QEvent::MouseButtonDblClick, option.rect.center() - QPoint(0, 40));
    QCOMPARE(open.count(), 0);

    send(QEvent::MouseButtonRelease, layout.menuEntryRename.center());
    QCOMPARE(rename.count(), 1);
    QCOMPARE(rename.takeFirst().at(0).toString(), QStringLiteral("id-1"));
    // Sent without clicking "Mehr" again, so choosing an entry must not itself close the menu.
    // This signal carries the file path, whereas open and rename carry the id.
    send(QEvent::MouseButtonRelease, layout.menuEntryOpenFolder.center());
    QCOMPARE(folder.count(), 1);
    QCOMPARE(folder.takeFirst().at(0).toString(), QStringLiteral("/daten/Anna Müller 2024.est"));

    // The menu of one tile answers only there.
    const QModelIndex other = m_model->index(1, 0);
    const QStyleOptionViewItem otherOption = tileOption(other);
    const TaxFileTileLayout otherLayout = taxFileTileLayout(otherOption.rect, QSize());
    // Built by hand because send() is bound to the first tile. The menu is still open there, so
    // this click lies on an entry's place in a tile that shows no menu.
    QMouseEvent release = mouseEvent(QEvent::MouseButtonRelease, otherLayout.menuEntryRename.center(), Qt::LeftButton);
    m_tiles->editorEvent(&release, m_model, otherOption, other);
    QCOMPARE(rename.count(), 0);
}

// The menu is not closed by a click but by painting, which compares the mouse position and the
// open index. Each check therefore moves the mouse first and paints afterwards.
void TestTaxFileDelegates::tileMenuOpensAndClosesWithPainting()
{
    const QModelIndex index = m_model->index(0, 0);
    const QStyleOptionViewItem option = tileOption(index);
    const TaxFileTileLayout layout = taxFileTileLayout(option.rect, QSize(48, 48));
    QMouseEvent release = mouseEvent(QEvent::MouseButtonRelease, layout.moreButton.center(), Qt::LeftButton);
    m_tiles->editorEvent(&release, m_model, option, index);
    QCOMPARE(m_tiles->menuIndex(), index);

    // Painted with the mouse inside, the menu stays open; a second click on "Mehr" keeps it open.
    moveMouse(layout.menuEntryRename.center());
    paintTile(index);
    QCOMPARE(m_tiles->menuIndex(), index);
    // The same release event again: "Mehr" opens the menu but does not toggle it.
    m_tiles->editorEvent(&release, m_model, option, index);
    QCOMPARE(m_tiles->menuIndex(), index);

    // Painting another tile closes it.
    paintTile(m_model->index(1, 0));
    QVERIFY(!m_tiles->menuIndex().isValid());

    // Opens the menu again, now to close it through its own tile: the mouse is 20 pixels beyond
    // the tile's lower right corner when that tile is painted.
    m_tiles->editorEvent(&release, m_model, option, index);
    moveMouse(option.rect.bottomRight() + QPoint(20, 20));
    paintTile(index);
    QVERIFY(!m_tiles->menuIndex().isValid());
}

// Sends the mouse events to the viewport, so this also covers the way from the view to
// editorEvent(), which the other tile tests skip by calling it themselves. The second tile is
// used, to show that the view passes the index under the mouse.
void TestTaxFileDelegates::tileClicksReachTheDelegateThroughTheView()
{
    const QModelIndex index = m_model->index(1, 0);
    const TaxFileTileLayout layout = taxFileTileLayout(m_view->visualRect(index), QSize());
    QSignalSpy open(m_tiles, &TaxFileIconsItemDelegate::openTaxFile);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, layout.openButton.center());
    QCOMPARE(open.count(), 1);
    QCOMPARE(open.takeFirst().at(0).toString(), QStringLiteral("id-2"));
    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, layout.name.center());
    QCOMPARE(open.count(), 1);
    QCOMPARE(open.last().at(0).toString(), QStringLiteral("id-2"));
}

// A tile shows its tool tips while it is painted, depending on where the mouse is. The order
// matters: the pencil's rectangle is known only after a painting with the mouse on the name line,
// and the second step then aims at it.
void TestTaxFileDelegates::tileToolTips()
{
    const QModelIndex index = m_model->index(0, 0);
    const QStyleOptionViewItem option = tileOption(index);
    const TaxFileTileLayout layout = taxFileTileLayout(option.rect, QSize(48, 48));

    // On the name line but not on the pencil: the path.
    moveMouse(QPoint(layout.name.x() + 5, layout.name.center().y()));
    paintTile(index);
    QVERIFY(!m_tiles->renameIconRect().isNull());
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("/daten/Anna Müller 2024.est"));

    // On the pencil: its own tip, never the path.
    moveMouse(m_tiles->renameIconRect().center());
    paintTile(index);
    QCOMPARE(QToolTip::text(), QStringLiteral("Dateiname ändern"));

    // Off the name line the pencil rectangle is dropped.
    moveMouse(layout.modifiedValue.center());
    paintTile(index);
    QVERIFY(m_tiles->renameIconRect().isNull());

    // A comment of one line gets no tool tip; one of five lines gets the escaped HTML one.
    QToolTip::hideText();
    // Qt hides a tool tip after a short delay, so this waits until it is gone. Otherwise the old
    // tip would spoil the check that none appears.
    QTRY_VERIFY(!QToolTip::isVisible());
    moveMouse(layout.commentValue.center());
    paintTile(index);
    QVERIFY(!QToolTip::isVisible());

    // Five lines do not fit into the comment area, 60 pixels high at 100 %, so the tip shows the
    // whole text.
    const QModelIndex longComment = m_model->index(1, 0);
    const TaxFileTileLayout longLayout = taxFileTileLayout(tileOption(longComment).rect, QSize());
    moveMouse(longLayout.commentValue.center());
    paintTile(longComment);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(),
        QStringLiteral("<html>Zeile 1<br>Zeile 2<br>Zeile 3<br>Zeile 4 &lt;b&gt;fett&lt;/b&gt;<br>Zeile 5</html>"));
}

void TestTaxFileDelegates::tilesAndRowsPaintWithoutData()
{
    // A file of an unknown mode and a row without any data paint at 150 % without a crash.
    QVERIFY(setTestScale(150));
    // An item without any role set: the delegates get an invalid variant for every text and date.
    m_model->appendRow(new QStandardItem());
    // The mode xyz does not occur in the mode infos, so there is neither an entry nor a picture
    // for it.
    m_model->appendRow(taxFileItem(QStringLiteral("id-3"), QStringLiteral("Unbekannt"), QStringLiteral("xyz"), {}));
    for (int row = 0; row < m_model->rowCount(); ++row)
        paintTile(m_model->index(row, 0));

    // Six columns of 120 pixels fill the row width of 720 used below; 75 is the row height at 150
    // %.
    ListRows list(m_modeInfos, 120);
    TaxFileListItemDelegate& rows = list.delegate;
    QImage image(720, 80, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 720, 75);
        // Odd rows are painted as hovered, so both states are covered. There is no comparison at
        // the end; getting through the loop is the result.
        option.state = row % 2 ? QStyle::State_MouseOver : QStyle::State_None;
        rows.paint(&painter, option, m_model->index(row, 0));
    }
}

// The columns built by the test start at 0, 200, 300, 400, 500 and 650 and end at 710. So x = 50
// is the name, 250 the mode, 450 the transfer time and 680 the last column.
void TestTaxFileDelegates::rowClicksBecomeRequests_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("x");
    QTest::addColumn<QString>("choice");
    // What happened, in words: "menu" if one was opened, then the request with its argument. An
    // empty text means no reaction.
    QTest::addColumn<QString>("expected");

    // Holds the release event, since the delegate acts when the button is let go.
    const int press = QEvent::MouseButtonRelease;
    const int doubleClick = QEvent::MouseButtonDblClick;
    QTest::newRow("left click on the name opens") << press << int(Qt::LeftButton) << 50 << ""
                                                  << "open id-1";
    QTest::newRow("left click in a middle column does nothing") << press << int(Qt::LeftButton) << 250 << ""
                                                                << "";
    QTest::newRow("double click anywhere opens") << doubleClick << int(Qt::LeftButton) << 450 << ""
                                                 << "open id-1";
    QTest::newRow("right click, rename") << press << int(Qt::RightButton) << 250 << "Umbenennen"
                                         << "menu rename id-1";
    // The right button on the name brings up the menu and does not open the file as the left one
    // does.
    QTest::newRow("right click on the name, open folder") << press << int(Qt::RightButton) << 50 << "Speicherort öffnen"
                                                          << "menu folder /daten/Anna Müller 2024.est";
    // The last column opens the menu with the left button too. The empty choice closes it again,
    // so no request follows.
    QTest::newRow("left click in the last column, dismissed") << press << int(Qt::LeftButton) << 680 << ""
                                                              << "menu";
}

void TestTaxFileDelegates::rowClicksBecomeRequests()
{
    QFETCH(int, type);
    QFETCH(int, button);
    QFETCH(int, x);
    QFETCH(QString, choice);
    QFETCH(QString, expected);

    QWidget header;
    std::vector<QWidget*> columns;
    // Uneven widths, so a column found by dividing the row evenly would give a wrong answer. They
    // add up to 710, the width of the row below.
    const int widths[] = { 200, 100, 100, 100, 150, 60 };
    int left = 0;
    for (int width : widths) {
        auto* columnWidget = new QWidget(&header);
        columnWidget->setGeometry(left, 0, width, 30);
        columns.push_back(columnWidget);
        left += width;
    }
    ListDelegate rows(nullptr, m_modeInfos, columns,
        { TaxFilesModel::DisplayNameRole, TaxFilesModel::ModeNameRole, TaxFilesModel::ModifiedRole,
            TaxFilesModel::ElsterTransferTimeRole, TaxFilesModel::CommentRole, TaxFilesModel::MoreColumnRole });
    rows.choice = choice;
    // 200 + 100 + 100 + 100 + 150 = 650: the delegate takes its columns from the geometry of the
    // header widgets.
    QCOMPARE(rows.columnX(5), 650);
    QCOMPARE(rows.columnWidth(4), 150);

    QStringList requests;
    connect(&rows, &TaxFileListItemDelegate::openTaxFile, this, [&](const QString& id) { requests << "open " + id; });
    connect(
        &rows, &TaxFileListItemDelegate::renameTaxFile, this, [&](const QString& id) { requests << "rename " + id; });
    connect(&rows, &TaxFileListItemDelegate::openTaxFileFolder, this,
        [&](const QString& path) { requests << "folder " + path; });

    QStyleOptionViewItem option;
    // The row starts at y = 100, and the click at 120 lies inside it; the column is decided by x
    // alone.
    option.rect = QRect(0, 100, 710, 50);
    option.widget = m_view;
    QMouseEvent event = mouseEvent(QEvent::Type(type), QPoint(x, 120), Qt::MouseButton(button));
    QVERIFY(!rows.editorEvent(&event, m_model, option, m_model->index(0, 0)));

    QStringList actual;
    if (rows.menus) {
        QCOMPARE(rows.shownEntries, QStringList({ "Umbenennen", "-", "Speicherort öffnen" }));
        actual << QStringLiteral("menu");
    }
    // Appended after the menu entry, so a rename reads "menu rename id-1".
    actual += requests;
    QCOMPARE(actual.join(QLatin1Char(' ')), expected);
}

// Rows show their tool tips on mouse movement and not while painting, so the events go straight to
// editorEvent() and no cursor position is needed.
void TestTaxFileDelegates::rowToolTips()
{
    QWidget header;
    std::vector<QWidget*> columns;
    for (int column = 0; column < 6; ++column) {
        auto* columnWidget = new QWidget(&header);
        columnWidget->setGeometry(column * 100, 0, 100, 30);
        columns.push_back(columnWidget);
    }
    TaxFileListItemDelegate rows(nullptr, m_modeInfos, columns,
        { TaxFilesModel::DisplayNameRole, TaxFilesModel::ModeNameRole, TaxFilesModel::ModifiedRole,
            TaxFilesModel::ElsterTransferTimeRole, TaxFilesModel::CommentRole, TaxFilesModel::MoreColumnRole });
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 600, 50);
    option.widget = m_view;
    const QModelIndex index = m_model->index(1, 0);

    QMouseEvent onName = mouseEvent(QEvent::MouseMove, QPoint(50, 25), Qt::NoButton);
    rows.editorEvent(&onName, m_model, option, index);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("/daten/Bäckerei Sonne.gew"));

    // x = 450 is in the fifth column, the comment. Its five lines are too tall for a row of 50,
    // and its tip replaces the path.
    QMouseEvent onComment = mouseEvent(QEvent::MouseMove, QPoint(450, 25), Qt::NoButton);
    rows.editorEvent(&onComment, m_model, option, index);
    QCOMPARE(QToolTip::text(), commentToolTip(index.data(TaxFilesModel::CommentRole).toString()));
    // Checks the escaped markup directly, because the comparison above uses the same function on
    // both sides.
    QVERIFY(QToolTip::text().contains(QStringLiteral("&lt;b&gt;")));
}

// Takes real files through storage, manager and model to both delegates and the search. Three
// kinds of damage are tried: an empty file, random bytes, and a file that starts correctly but is
// cut in half.
void TestTaxFileDelegates::unreadableFilesSayTheyCannotBeRead()
{
    // Files in a data folder as the hub lists them: two healthy ones, and three whose summary cannot be
    // read. Those must not claim a send state, which their empty values would otherwise give.
    const QString folder = m_sandbox.filePath(QStringLiteral("unreadable"));
    TaxCaseFixture::TaxCase sent;
    sent.displayId = QStringLiteral("Anna");
    sent.comment = QStringLiteral("Gesendet im April, mit allen Belegen und einer langen Anmerkung dazu");
    sent.transferTime = TaxCaseFixture::dateTime(2024, 4, 5);
    QVERIFY(TaxCaseFixture::writeTaxCase(folder + QStringLiteral("/gesendet.est"), sent));
    QVERIFY(TaxCaseFixture::writeTaxCase(folder + QStringLiteral("/neu.est"), { QStringLiteral("Bernd") }));
    QFile sentFile(folder + QStringLiteral("/gesendet.est"));
    QVERIFY(sentFile.open(QIODevice::ReadOnly));
    const QByteArray sentBytes = sentFile.readAll();
    QVERIFY(TaxCaseFixture::writeText(folder + QStringLiteral("/leer.est"), QByteArray()));
    QByteArray noise(4096, Qt::Uninitialized);
    // The fixed seed gives the same noise in every run, so a failure can be repeated.
    QRandomGenerator generator(33);
    for (char& byte : noise)
        byte = char(generator.bounded(256));
    QVERIFY(TaxCaseFixture::writeText(folder + QStringLiteral("/zufall.est"), noise));
    QVERIFY(TaxCaseFixture::writeText(folder + QStringLiteral("/halb.est"), sentBytes.left(sentBytes.size() / 2)));

    TaxFileStorageSimpleFolder storage(m_modeInfos, false);
    storage.open(folder, false);
    TaxFileManager manager(QStringLiteral("2025"), &storage);
    TaxFilesModel model(&manager, m_modeInfos);
    manager.refresh();
    // All five files are listed; a file that cannot be read must not drop out of the folder's
    // list.
    QCOMPARE(model.rowCount(), 5);

    // Six columns of 200 pixels match the row of 1200 painted below.
    ListRows list(m_modeInfos, 200);
    TaxFileListItemDelegate& rows = list.delegate;
    // Keyed by file name without suffix, so the checks do not depend on the order in which the
    // model lists the files.
    const QHash<QString, QString> expected {
        { QStringLiteral("gesendet"), QStringLiteral("Versendet am: 05.04.2024") },
        { QStringLiteral("neu"), QStringLiteral("Versandstatus: nicht versendet") },
        { QStringLiteral("leer"), QStringLiteral("Datei nicht lesbar") },
        { QStringLiteral("zufall"), QStringLiteral("Datei nicht lesbar") },
        { QStringLiteral("halb"), QStringLiteral("Datei nicht lesbar") },
    };
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        const QString name = index.data(TaxFilesModel::DisplayNameRole).toString();
        QVERIFY2(expected.contains(name), qPrintable(name));
        // Only the message for unreadable files begins with "Datei", so the expected text also
        // tells which kind of file this is.
        const bool readable = !expected.value(name).startsWith(QStringLiteral("Datei"));
        QCOMPARE(index.data(TaxFilesModel::QuickViewUnreadableRole).toBool(), !readable);
        // The file stays listed with its own times, to be opened by the tax-return program.
        QCOMPARE(index.data(TaxFilesModel::ModifiedRole).toDateTime(),
            QFileInfo(folder + QLatin1Char('/') + name + QStringLiteral(".est")).lastModified());

        // The tile is painted into a recorder as large as the viewport, so its rectangle from the
        // view fits without shifting.
        TextRecorder tile(m_view->viewport()->size());
        QPainter tilePainter(&tile);
        // The rectangle comes from the view's own first tile, since the view does not know the
        // indexes of this model. The index painted is the one from the folder.
        QStyleOptionViewItem tileOption = this->tileOption(m_model->index(0, 0));
        m_tiles->paint(&tilePainter, tileOption, index);
        tilePainter.end();
        TextRecorder listRow(QSize(1200, 75));
        QPainter rowPainter(&listRow);
        QStyleOptionViewItem rowOption;
        rowOption.rect = QRect(0, 0, 1200, 75);
        rows.paint(&rowPainter, rowOption, index);
        rowPainter.end();
        for (const QString& painted : { tile.text(), listRow.text() }) {
            QVERIFY2(painted.contains(expected.value(name)), qPrintable(name + QStringLiteral(": ") + painted));
            if (!readable) {
                // Null times would otherwise read as "Versandstatus: nicht versendet", a false
                // statement about a file whose content is unknown.
                QVERIFY2(!painted.contains(QStringLiteral("Versandstatus")), qPrintable(painted));
                QVERIFY2(!painted.contains(QStringLiteral("nicht versendet")), qPrintable(painted));
            }
        }
    }

    // The search finds what the rows show.
    TaxFilesFilterModel filter;
    // The filter works on the same model, so the counts refer to the five files above.
    filter.setSourceModel(&model);
    filter.setSearchText(QStringLiteral("lesbar"));
    QCOMPARE(filter.rowCount(), 3);
    // Replaces the first search. It finds "Versendet am" and "nicht versendet", so upper and lower
    // case must not matter; the three unreadable files do not match.
    filter.setSearchText(QStringLiteral("versendet"));
    QCOMPARE(filter.rowCount(), 2);
}

// Creates the application object and runs the slots. The moc output is included below because the
// Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestTaxFileDelegates)
#include "tst_taxfiledelegates.moc"
