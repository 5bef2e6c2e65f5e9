// ctest-labels: widget
#include "fakesignalpost.h"
#include "linkitem.h"
#include "modalanswerer.h"
#include "pageitem.h"
#include "pagerenderer.h"
#include "printenginewidget.h"
#include "sampledata.h"
#include "testdescriptions.h"
#include "texteditem.h"

#include <QAction>
#include <QFile>
#include <QGraphicsView>
#include <QLibrary>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

using namespace PeQt;
namespace TD = TestDescriptions;

// The preview widget: zoom, display, navigation and the source-editor debug aid.
class TestPrintEngineWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Qt Test calls this before and cleanup() after each test function, and once more for each
    // data row, so the five rows of zoomClamps() get five fresh widgets. initTestCase() runs a
    // single time, ahead of them.
    void init();
    void cleanup();
    void zoomClamps_data();
    void zoomClamps();
    void fitWidthAndGauge();
    void wheelZoom();
    void displayAndPageList();
    void sameListKeepsScene();
    void failedLayoutKeepsUnits();
    void failedLayoutDropsOldItems();
    void resizeAndReRender();
    void scrolledReportsPage();
    void startShowsFirstPageWhole();
    void selectedPageShowsItsTop();
    void scrollingMovesThumbWithContent();
    void editorMessage();
    void editorProgram();

private:
    // Writes a description with this many pages and returns its path, or an empty string when
    // writing fails. The tag is also the file name, so two calls with the same tag name the same
    // file.
    QString pages(const QString& tag, int count, const QString& orientation = QStringLiteral("portrait"));
    QList<RenderUnit> units(const QString& path) const;
    double screenWidth(double millimetres) const;
    QString configPath() const;
    // Where the page lies in the view's viewport, in pixels.
    QRect pageInView(int page) const;

    QTemporaryDir m_directory;
    // The widget gets a raw pointer to this tree in init(). Members are destroyed in reverse
    // order, so the host declared below goes before the tree.
    std::unique_ptr<Node> m_root;
    std::unique_ptr<QWidget> m_host;
    // Owned by m_host as its child. After cleanup() the pointer dangles until init() sets it
    // again.
    PrintEngineWidget* m_widget = nullptr;
    // Lives in the loaded library and is shared by the whole run, so a test clears the fields it
    // reads before it acts.
    FakeSignalpostState* m_signalpost = nullptr;
};

void TestPrintEngineWidget::initTestCase()
{
    QVERIFY(m_directory.isValid());
    m_root = makeSampleData();
    // The QLibrary object is local, but its destructor does not unload the library. The state
    // pointer fetched here therefore stays usable in the later tests.
    QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/libSignalpost.so"));
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    // The cast takes the function's type from the header, so a changed signature there carries
    // over to this call. The trailing parentheses call the resolved function at once.
    m_signalpost = reinterpret_cast<decltype(&fakeSignalpostState)>(library.resolve("fakeSignalpostState"))();
    QVERIFY(m_signalpost);
}

void TestPrintEngineWidget::init()
{
    m_host = std::make_unique<QWidget>();
    m_host->resize(1000, 700);
    // The host has no layout, so the widget keeps the size given here until a test resizes it. The
    // host itself stays hidden; tests that need real geometry or scrolling show it themselves.
    m_widget = new PrintEngineWidget(nullptr, m_host.get());
    m_widget->resize(1000, 700);
    m_widget->setRootNode(m_root.get());
}

void TestPrintEngineWidget::cleanup()
{
    // Deleting the host deletes the widget with it.
    m_host.reset();
    // Drops the settings that editorProgram() writes, so that no later test starts the editor
    // configured there. Without such a file the call just returns false.
    QFile::remove(configPath());
}

QString TestPrintEngineWidget::configPath() const
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/VLMKonf.ini");
}

QString TestPrintEngineWidget::pages(const QString& tag, int count, const QString& orientation)
{
    const QString path = m_directory.filePath(tag + QStringLiteral(".frb"));
    return TD::writePages(path, tag, count, orientation) ? path : QString();
}

QList<RenderUnit> TestPrintEngineWidget::units(const QString& path) const
{
    // The context is the default one and the display name is fixed, so lists made here differ by
    // their path alone.
    return { RenderUnit(RenderUnitContext(), path, QStringLiteral("Vorschau")) };
}

double TestPrintEngineWidget::screenWidth(double millimetres) const
{
    // One inch is 25.4 mm. At 96 dots per inch, 210 mm give 96 * 210 / 25.4 = 793.7 pixels.
    return QGuiApplication::primaryScreen()->physicalDotsPerInchX() * millimetres / 25.4;
}

void TestPrintEngineWidget::zoomClamps_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("desired");
    QTest::newRow("above") << 1000 << 500;
    QTest::newRow("below") << 5 << 10;
    // This constant selects no fit when passed to setZoomFactor(): the result is the lower limit,
    // as for 5 and 0.
    QTest::newRow("gauge code") << IPrintEngineWidget::_ZOOM_FIT_GAUGE_RECT << 10;
    QTest::newRow("zero") << 0 << 10;
    QTest::newRow("inside") << 150 << 150;
}

void TestPrintEngineWidget::zoomClamps()
{
    QFETCH(int, requested);
    QFETCH(int, desired);
    // The signal has two overloads, so each spy names the one it wants. Both are connected before
    // the call, which makes the count below cover this one change.
    QSignalSpy both(m_widget, qOverload<int, int>(&PrintEngineWidget::zoomFactorChanged));
    QSignalSpy single(m_widget, qOverload<int>(&PrintEngineWidget::zoomFactorChanged));
    m_widget->setZoomFactor(requested);
    QCOMPARE(m_widget->getDesiredZoomFactor(), desired);
    QCOMPARE(m_widget->getActualZoomFactor(), desired);
    QCOMPARE(both.size(), 1);
    // Outside the fit modes the actual and the desired factor are the same number, already
    // clamped: a request of 1000 is reported as 500 and 500.
    QCOMPARE(both.first(), (QList<QVariant> { desired, desired }));
    QCOMPARE(single.first().first().toInt(), desired);
}

void TestPrintEngineWidget::fitWidthAndGauge()
{
    QSignalSpy both(m_widget, qOverload<int, int>(&PrintEngineWidget::zoomFactorChanged));
    // No pages: the 210 x 210 mm gauge.
    m_widget->setZoomFactor(IPrintEngineWidget::_ZOOM_FIT_WIDTH);
    const int viewWidth = m_widget->graphicsView()->width();
    // The fit is the view's width over the gauge's width plus 75 pixels, in percent and cut to a
    // whole number. With a view of 1000 pixels at 96 dots per inch: 1000 / (793.7 + 75) = 1.151,
    // so 115. The lower limit of 10 applies afterwards.
    int expected = int(viewWidth / (screenWidth(210) + 75) * 100);
    // The desired factor keeps the code of the fit mode, while the actual factor holds the
    // percentage worked out from it.
    QCOMPARE(m_widget->getDesiredZoomFactor(), IPrintEngineWidget::_ZOOM_FIT_WIDTH);
    QCOMPARE(m_widget->getActualZoomFactor(), std::max(expected, 10));
    // The signal carries the actual factor first and the desired one second. Only a fit mode shows
    // the order, because there the two differ.
    QCOMPARE(both.last(), (QList<QVariant> { std::max(expected, 10), IPrintEngineWidget::_ZOOM_FIT_WIDTH }));

    // A landscape page widens the gauge to 297 mm.
    QVERIFY(m_widget->displayDocument(units(pages(QStringLiteral("Quer"), 1, QStringLiteral("landscape")))) > 0);
    // No setZoomFactor() comes in between, so displaying the document has to work out the fit
    // again. For 1000 pixels at 96 dots per inch: 297 mm are 1122.5 pixels, and 1000 / 1197.5
    // gives 83.
    expected = int(m_widget->graphicsView()->width() / (screenWidth(297) + 75) * 100);
    QCOMPARE(m_widget->getActualZoomFactor(), std::max(expected, 10));

    // A view too small to show anything still gets the smallest zoom, never 0.
    m_widget->graphicsView()->resize(20, 20);
    m_widget->setZoomFactor(IPrintEngineWidget::_ZOOM_FIT_HEIGHT);
    QCOMPARE(m_widget->getActualZoomFactor(), 10);
    // A scale of 0 would make the matrix singular, and positions in the view could no longer be
    // mapped back to the scene.
    QVERIFY(m_widget->graphicsView()->transform().isInvertible());
}

void TestPrintEngineWidget::wheelZoom()
{
    QWidget* viewport = m_widget->graphicsView()->viewport();
    // Sends the event straight to the viewport and returns after it was handled, so the factor can
    // be compared at once. A delta of 120 is one notch of a usual wheel.
    auto wheel = [viewport](int delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
            Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &event);
    };
    m_widget->setZoomFactor(100);
    wheel(120, Qt::ControlModifier);
    QCOMPARE(m_widget->getDesiredZoomFactor(), 110);
    wheel(-120, Qt::ControlModifier);
    QCOMPARE(m_widget->getDesiredZoomFactor(), 100);
    // Without the control key the wheel leaves the zoom alone.
    wheel(120, Qt::NoModifier);
    QCOMPARE(m_widget->getDesiredZoomFactor(), 100);

    // In a fit mode the step starts from the zoom in effect.
    m_widget->setZoomFactor(IPrintEngineWidget::_ZOOM_FIT_WIDTH);
    const int fitted = m_widget->getActualZoomFactor();
    wheel(120, Qt::ControlModifier);
    // From a fitted 115 one notch leads to 125. The desired factor is then a plain number, so the
    // notch also ends the fit mode. The clamp covers a fitted value close to either limit.
    QCOMPARE(m_widget->getDesiredZoomFactor(), std::clamp(fitted + 10, 10, 500));
}

void TestPrintEngineWidget::displayAndPageList()
{
    QCOMPARE(m_widget->displayDocument(units(pages(QStringLiteral("Liste"), 3))), 3);
    QCOMPARE(m_widget->pageCount(), 3);
    QCOMPARE(m_widget->rul().size(), 1);
    QStandardItemModel* model = m_widget->pageListModel();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->item(0)->text(), QStringLiteral("Seite 1"));
    QCOMPARE(model->item(2)->text(), QStringLiteral("Seite 3"));
    QVERIFY(!model->item(0)->isEditable());

    m_host->show();
    m_widget->setZoomFactor(100);
    // An empty selection names no page, so the view stays at the start.
    m_widget->showPage(QItemSelection(), QItemSelection());
    QCOMPARE(m_widget->graphicsView()->verticalScrollBar()->value(), 0);
    // Rows of the list count from 0 and pages from 1: row 2 is the third page.
    m_widget->showPage(QItemSelection(model->index(2, 0), model->index(2, 0)), QItemSelection());
    QVERIFY(m_widget->graphicsView()->verticalScrollBar()->value() > 0);
    const int atThird = m_widget->graphicsView()->verticalScrollBar()->value();
    // There is no page 7 among the three, so the call must leave the scroll position as it is.
    m_widget->showPage(7);
    QCOMPARE(m_widget->graphicsView()->verticalScrollBar()->value(), atThird);
}

void TestPrintEngineWidget::sameListKeepsScene()
{
    const QList<RenderUnit> shown = units(pages(QStringLiteral("Gleich"), 2));
    QVERIFY(m_widget->displayDocument(shown) > 0);
    // A new list clears the scene and shows the placeholder, letting pending events run; the
    // list already shown is laid out without that.
    bool ran = false;
    // A timer of 0 ms fires as soon as events are processed, which makes the flag a probe for
    // whether displayDocument() let them run.
    QTimer::singleShot(0, [&ran] { ran = true; });
    QVERIFY(m_widget->displayDocument(shown) > 0);
    // The timer is still pending here, so the same one also answers the question for the changed
    // list below.
    QVERIFY(!ran);
    QList<RenderUnit> other = shown;
    // The file stays the same; a moved adjustment alone is enough to make the list count as new.
    other.first().setAdjustment(QPoint(0, 1));
    QVERIFY(m_widget->displayDocument(other) > 0);
    QVERIFY(ran);
}

void TestPrintEngineWidget::failedLayoutKeepsUnits()
{
    const QList<RenderUnit> shown = units(pages(QStringLiteral("Gut"), 1));
    QVERIFY(m_widget->displayDocument(shown) > 0);
    // Stands ready before the first failure, so that a box appearing in any of the steps below is
    // answered and counted.
    ModalAnswerer boxes;
    // A description without pages: no display, the units shown stay, no box without an error.
    const QString empty = m_directory.filePath(QStringLiteral("leer.frb"));
    QVERIFY(TD::write(empty, QJsonArray()));
    QCOMPARE(m_widget->displayDocument(units(empty)), 0);
    QCOMPARE(m_widget->rul().first().getFrbFileName(), shown.first().getFrbFileName());

    // A damaged description: the error box, queued.
    const QString damaged = m_directory.filePath(QStringLiteral("kaputt.frb"));
    QFile file(damaged);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The text breaks off in the middle of an item, so it cannot be parsed as JSON.
    file.write("{ \"pages\": [ { \"items\": [ { \"type\": ");
    file.close();
    // A widget that has shown nothing yet: after the failure its list must be empty, whereas
    // m_widget above kept its earlier units.
    PrintEngineWidget fresh;
    QCOMPARE(fresh.displayDocument(units(damaged)), 0);
    QVERIFY(fresh.rul().isEmpty());
    // The box must not open inside displayDocument(). It appears once the event loop runs, which
    // QTRY_COMPARE lets happen while it waits.
    QCOMPARE(boxes.boxCount(), 0);
    QTRY_COMPARE(boxes.boxCount(), 1);
    QCOMPARE(boxes.lastBox().title, QStringLiteral("Fehler beim Rendern"));
    QVERIFY(boxes.lastBox().text.startsWith(QStringLiteral("Es ist ein Fehler aufgetreten:\n")));
    // Something has to follow the fixed first line, namely a description of the error.
    QVERIFY(boxes.lastBox().text.size() > QStringLiteral("Es ist ein Fehler aufgetreten:\n").size());
    // The next error shows the same box again.
    PrintEngineWidget again;
    QCOMPARE(again.displayDocument(units(damaged)), 0);
    QTRY_COMPARE(boxes.boxCount(), 2);
    QCOMPARE(boxes.lastBox().title, QStringLiteral("Fehler beim Rendern"));
}

void TestPrintEngineWidget::failedLayoutDropsOldItems()
{
    // The same units with one more that has no file name count as unchanged: the scene is not
    // cleared before the layout, which fails and releases the pages the shown items point into.
    const RenderUnit form(RenderUnitContext(), samplePath(QStringLiteral("formular.frb")), QStringLiteral("Formular"));
    QVERIFY(m_widget->displayDocument({ form }) > 0);
    // The scene object stays the same through the failed layout and the new rendering, so this
    // pointer is used to the end of the test.
    PageRenderer* scene = m_widget->getPageRenderer();
    QList<TextEditItem*> fields;
    for (QGraphicsItem* item : scene->items()) {
        if (auto* field = dynamic_cast<TextEditItem*>(item))
            fields.append(field);
    }
    // Makes sure the form has a field at all; otherwise finding none left over would prove
    // nothing.
    QCOMPARE(fields.size(), 1);
    QCOMPARE(
        m_widget->displayDocument({ form, RenderUnit(RenderUnitContext(), QString(), QStringLiteral("Ohne")) }), 0);
    // Focusing a field of the released pages read freed memory; none may be left to focus or click.
    QEvent activate(QEvent::WindowActivate);
    // sendEvent() returns after the scene has handled the event, so whatever activation triggers
    // is done before the items are looked at.
    QCoreApplication::sendEvent(scene, &activate);
    int leftOver = 0;
    // items() returns a list of its own, so setting the focus inside the loop does not disturb the
    // iteration.
    for (QGraphicsItem* item : scene->items()) {
        if (auto* field = dynamic_cast<TextEditItem*>(item)) {
            field->setFocus();
            ++leftOver;
        }
        if (dynamic_cast<LinkItem*>(item))
            ++leftOver;
    }
    QCOMPARE(leftOver, 0);
    QCOMPARE(scene->pageItemCount(), 0);
    QCOMPARE(m_widget->pageListModel()->rowCount(), 0);
    // The display is empty but the unit shown before is kept. reRender() below depends on that, as
    // it is given no list.
    QCOMPARE(m_widget->rul().size(), 1);
    // Showing the kept units again brings the form back.
    QVERIFY(m_widget->reRender() > 0);
    QCOMPARE(scene->pageItemCount(), 1);
}

void TestPrintEngineWidget::resizeAndReRender()
{
    QVERIFY(m_widget->displayDocument(units(pages(QStringLiteral("Groesse"), 4))) > 0);
    m_host->show();
    // A hidden widget gets its resize events only when it is shown, so the resizing below needs
    // the window on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    m_widget->setZoomFactor(IPrintEngineWidget::_ZOOM_FIT_WIDTH);
    const int wide = m_widget->getActualZoomFactor();
    QSignalSpy both(m_widget, qOverload<int, int>(&PrintEngineWidget::zoomFactorChanged));
    m_widget->resize(600, 700);
    QTRY_VERIFY(m_widget->getActualZoomFactor() < wide);
    QVERIFY(!both.isEmpty());

    m_widget->setZoomFactor(120);
    // Setting the factor has just emitted the signal. After clearing, an entry can only stem from
    // the resize.
    both.clear();
    m_widget->resize(800, 600);
    QTRY_VERIFY(!both.isEmpty());
    // With a fixed factor the size does not change the zoom, but the signal is still sent with the
    // unchanged values.
    QCOMPARE(both.last(), (QList<QVariant> { 120, 120 }));

    QScrollBar* vertical = m_widget->graphicsView()->verticalScrollBar();
    vertical->setValue(vertical->maximum() / 2);
    const int before = vertical->value();
    // At position 0 the comparison after rendering again would hold even if the position were
    // lost.
    QVERIFY(before > 0);
    QCOMPARE(m_widget->reRender(), 4);
    QCOMPARE(vertical->value(), before);
}

void TestPrintEngineWidget::scrolledReportsPage()
{
    QSignalSpy pages(m_widget, &PrintEngineWidget::currentPageChanged);
    // Called by its name through the meta-object system, so the slot need not be public. Sender
    // and receiver share a thread, so it runs before the next line.
    QMetaObject::invokeMethod(m_widget, "scrolled");
    // Without a document the page is -1 and the count 0.
    QCOMPARE(pages.last(), (QList<QVariant> { -1, 0 }));
    // The spy hides the helper of the same name, hence the explicit this.
    QVERIFY(m_widget->displayDocument(units(this->pages(QStringLiteral("Blaettern"), 3))) > 0);
    m_host->show();
    m_widget->setZoomFactor(50);
    m_widget->showPage(3);
    QVERIFY(!pages.isEmpty());
    QCOMPARE(pages.last().at(1).toInt(), 3);
    QCOMPARE(pages.last().at(0).toInt(), 3);
}

QRect TestPrintEngineWidget::pageInView(int page) const
{
    const PageItem* item = m_widget->getPageRenderer()->getPage(page);
    // A page scrolled past the upper edge has a negative top. For an unknown page the result is a
    // null rectangle whose top is 0, so callers first check that the expected pages were laid out.
    return item ? m_widget->graphicsView()->mapFromScene(item->sceneBoundingRect()).boundingRect() : QRect();
}

void TestPrintEngineWidget::startShowsFirstPageWhole()
{
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    QGraphicsView* view = m_widget->graphicsView();
    // Fitted to the height, the first page is shown whole.
    m_widget->setZoomFactor(IPrintEngineWidget::_ZOOM_FIT_HEIGHT);
    QCOMPARE(m_widget->displayDocument(units(pages(QStringLiteral("Start"), 3))), 3);
    QCOMPARE(view->verticalScrollBar()->value(), 0);
    QVERIFY(view->viewport()->rect().contains(pageInView(1)));
    // A larger zoom (as a fit in a larger window gives) keeps the page's top in view.
    m_widget->setZoomFactor(200);
    // Zooming about the middle of the view would push the start of the page out at the top; the
    // position has to stay at 0.
    QCOMPARE(view->verticalScrollBar()->value(), 0);

    // Fitted to the width, a landscape document scrolled to its end and then a portrait one: the
    // narrower page zooms in, and the view still starts at the first page's top.
    m_widget->setZoomFactor(IPrintEngineWidget::_ZOOM_FIT_WIDTH);
    QVERIFY(m_widget->displayDocument(units(pages(QStringLiteral("Quer"), 2, QStringLiteral("landscape")))) > 0);
    // Starts the next document from the far end, so that a scroll position carried over from the
    // old one would show.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    QCOMPARE(m_widget->displayDocument(units(pages(QStringLiteral("Hoch"), 3))), 3);
    QCOMPARE(view->verticalScrollBar()->value(), 0);
    // Allows some margin above the page instead of an exact offset, up to a quarter of the
    // viewport's height. The message prints the measured top.
    QVERIFY2(pageInView(1).top() >= 0 && pageInView(1).top() < view->viewport()->height() / 4,
        qPrintable(QString::number(pageInView(1).top())));
}

void TestPrintEngineWidget::selectedPageShowsItsTop()
{
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    QCOMPARE(m_widget->displayDocument(units(pages(QStringLiteral("Auswahl"), 3))), 3);
    // Pages taller than the view: the selected page's top comes to the top of the view, whether
    // the page lies below or above.
    m_widget->setZoomFactor(150);
    // The last page can reach the view's upper edge only if it is taller than the view; otherwise
    // the scroll range ends before that.
    QVERIFY(pageInView(1).height() > m_widget->graphicsView()->viewport()->height());
    QStandardItemModel* model = m_widget->pageListModel();
    m_widget->showPage(QItemSelection(model->index(1, 0), model->index(1, 0)), QItemSelection());
    // One pixel of tolerance absorbs rounding from scene coordinates to whole pixels.
    QVERIFY2(std::abs(pageInView(2).top()) <= 1, qPrintable(QString::number(pageInView(2).top())));
    m_widget->showPage(3);
    QVERIFY2(std::abs(pageInView(3).top()) <= 1, qPrintable(QString::number(pageInView(3).top())));
    m_widget->showPage(1);
    QVERIFY2(std::abs(pageInView(1).top()) <= 1, qPrintable(QString::number(pageInView(1).top())));
    // Shown again, the page stays where it is.
    m_widget->showPage(1);
    QVERIFY(std::abs(pageInView(1).top()) <= 1);
}

void TestPrintEngineWidget::scrollingMovesThumbWithContent()
{
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    QCOMPARE(m_widget->displayDocument(units(pages(QStringLiteral("Rollen"), 3))), 3);
    m_widget->setZoomFactor(100);
    QGraphicsView* view = m_widget->graphicsView();
    QScrollBar* bar = view->verticalScrollBar();
    QVERIFY(!bar->invertedAppearance());
    // Starting from the middle page leaves room to scroll in both directions.
    m_widget->showPage(2);
    // Created after the jump to page 2, so it records only what the scrolling below reports.
    QSignalSpy pages(m_widget, &PrintEngineWidget::currentPageChanged);

    // The up arrow: the thumb moves up and the content down.
    int value = bar->value();
    int top = pageInView(2).top();
    // The key has to reach the view itself, not another widget of the host.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Up);
    QVERIFY(bar->value() < value);
    QVERIFY(pageInView(2).top() > top);
    // The scroll bar's own arrow button does the same.
    value = bar->value();
    top = pageInView(2).top();
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QVERIFY(bar->value() < value);
    QVERIFY(pageInView(2).top() > top);
    // Down moves both the other way.
    value = bar->value();
    top = pageInView(2).top();
    QTest::keyClick(view, Qt::Key_Down);
    QVERIFY(bar->value() > value);
    QVERIFY(pageInView(2).top() < top);
    QVERIFY(!pages.isEmpty());
    // The steps are small enough that page 2 of 3 is still the current one after them.
    QCOMPARE(pages.last(), (QList<QVariant> { 2, 3 }));
}

void TestPrintEngineWidget::editorMessage()
{
    // The action carries the place in the source as dynamic properties, with the line number as
    // text.
    QAction action;
    action.setProperty("dbgSource", QStringLiteral("C:/skripte/form.frs"));
    action.setProperty("dbgLine", QStringLiteral("12"));
    m_signalpost->firedName.clear();
    // Outside debug mode nothing happens.
    m_widget->callTovraEditWithDebugInfo(&action);
    QVERIFY(m_signalpost->firedName.empty());

    m_widget->enableDebug(true);
    QVERIFY(m_widget->debugMode());
    // Debug mode is on now, so it is the null action alone that keeps the message from being sent.
    m_widget->callTovraEditWithDebugInfo(nullptr);
    QVERIFY(m_signalpost->firedName.empty());

    // With the answer 10 the message counts as delivered and no box appears. With the answer 0
    // further down the same request ends in the warning.
    m_signalpost->fireAnswer = 10;
    m_signalpost->lookupTexts.clear();
    {
        // The block ends this answerer before the next one is created, so the two do not overlap
        // and the second counts from 0.
        ModalAnswerer boxes;
        m_widget->callTovraEditWithDebugInfo(&action);
        QCOMPARE(QString::fromStdString(m_signalpost->firedName), QStringLiteral("ShowFile"));
        QCOMPARE(QString::fromStdString(m_signalpost->firedContent), QStringLiteral("\"C:/skripte/form.frs\" -# 12"));
        QVERIFY(QString::fromStdString(m_signalpost->lookupTexts).contains(QStringLiteral("KelmoEdit2.exe")));
        QCOMPARE(boxes.boxCount(), 0);
    }

    m_signalpost->fireAnswer = 0;
    ModalAnswerer boxes;
    m_widget->callTovraEditWithDebugInfo(QStringLiteral("C:/skripte/form.frs"), 12);
    // Compared without waiting: unlike the rendering error, this warning is shown before the call
    // returns.
    QCOMPARE(boxes.boxCount(), 1);
    QCOMPARE(boxes.lastBox().title, QStringLiteral("Warnung"));
    QCOMPARE(boxes.lastBox().text,
        QStringLiteral("Das Programm <KelmoEdit2.exe> konnte nicht gestartet werden!\nDie Datei "
                       "<C:/skripte/form.frs:12> konnte nicht geöffnet werden.\n\n"));
}

void TestPrintEngineWidget::editorProgram()
{
    const QString record = m_directory.filePath(QStringLiteral("editor.txt"));
    // A started process inherits the environment as it is at that moment, so the path for the
    // record must be set before the first call.
    qputenv("FINORA_STANDIN_RECORD", record.toLocal8Bit());
    // Replaces the whole file, so one command is in force at a time. Leaving the lambda closes the
    // file, which puts the text on disk before the widget reads it.
    auto writeConfig = [this](const QString& command, const QString& parameters) {
        QFile config(configPath());
        QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write(QStringLiteral("[Debug]\nSourceEditorCommand=%1\nSourceEditorParameters=%2\n")
                         .arg(command, parameters)
                         .toLocal8Bit());
    };
    writeConfig(QStringLiteral(FINORA_EDITOR_STANDIN), QStringLiteral("--datei \"%f\" --zeile=%l"));
    m_widget->enableDebug(true);
    m_signalpost->firedName.clear();
    // A file name with quotes and blanks stays one argument.
    const QString file = QStringLiteral("/tmp/mein \" --boese skript.frs");
    m_widget->callTovraEditWithDebugInfo(file, 42);
    // Gives an empty string while the file does not exist yet. The program runs on its own, so the
    // caller polls this until the record has arrived.
    auto recorded = [&record] {
        QFile written(record);
        return written.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(written.readAll()) : QString();
    };
    QTRY_VERIFY(recorded().endsWith(QLatin1Char('\n')));
    // The record holds one argument per line, so the blanks in the file name leave it in one
    // piece.
    QCOMPARE(recorded().split(QLatin1Char('\n'), Qt::SkipEmptyParts), (QStringList { "--datei", file, "--zeile=42" }));
    // With a program configured, the message to a running editor is not used.
    QVERIFY(m_signalpost->firedName.empty());
    // Otherwise the wait below could look at the record of the first start.
    QFile::remove(record);

    // A pattern without placeholders is passed as it is.
    writeConfig(QStringLiteral(FINORA_EDITOR_STANDIN), QStringLiteral("-n"));
    m_widget->callTovraEditWithDebugInfo(file, 42);
    // Neither the file nor the line is appended on its own. The same widget also picks up the
    // rewritten settings, so they are not kept from the first call.
    QTRY_COMPARE(recorded(), QStringLiteral("-n\n"));

    // A missing program: the warning.
    writeConfig(m_directory.filePath(QStringLiteral("fehlt")), QStringLiteral("-n"));
    ModalAnswerer boxes;
    m_widget->callTovraEditWithDebugInfo(file, 42);
    QCOMPARE(boxes.boxCount(), 1);
    QCOMPARE(boxes.lastBox().title, QStringLiteral("Warnung"));
    // Undone so that programs started by later tests do not inherit the path.
    qunsetenv("FINORA_STANDIN_RECORD");
}

// Provides the application object that widgets need before the first one is created, then runs the
// slots in the order of their declaration.
QTEST_MAIN(TestPrintEngineWidget)
#include "tst_printenginewidget.moc"
