// ctest-labels: widget
#include "whatsthisinfoviewer.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

// A main window with one anchor widget at the given position.
struct Fixture
{
    // The window and the anchor are built and shown together, so every test starts from
    // coordinates it can calculate with.
    explicit Fixture(const QPoint& anchorPosition)
    {
        // The placement tests depend on this size: the room left for the bubble is measured
        // against 600 x 400.
        window.resize(600, 400);
        // As a child of the window, the anchor is deleted with it and its position is in window
        // coordinates, the same ones the viewer's pos() uses.
        anchor = new QWidget(&window);
        anchor->setGeometry(QRect(anchorPosition, QSize(40, 20)));
        window.show();
        // The result is stored because a failed check in here would only leave the constructor;
        // the test function has to verify it itself.
        exposed = QTest::qWaitForWindowExposed(&window);
    }

    QWidget window;
    QWidget* anchor = nullptr;
    bool exposed = false;
};

QPixmap closePixmap()
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::white);
    return pixmap;
}

// Closing a viewer only schedules its deletion, and those events wait for an event loop. Sending
// them by hand lets a test check right after the close whether the object is gone.
void deletePending()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestWhatsThisInfoViewer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensBelowRightWhenItFits();
    void opensAboveLeftNearBottomRightCorner();
    void greenBubbleWithCloseButton();
    void hidingAnchorClosesBubble();
    void pressOnCloseColumnOrOutsideCloses();
};

// The anchor lies near the top left, so both directions fit: x is the anchor's left edge plus 10,
// y is its lower edge at 60 plus 5, which gives (60, 65).
void TestWhatsThisInfoViewer::opensBelowRightWhenItFits()
{
    Fixture fixture(QPoint(50, 40));
    QVERIFY(fixture.exposed);
    auto* viewer = new WhatsThisInfoViewer(QStringLiteral("Hilfe"), fixture.anchor, &fixture.window, closePixmap());
    viewer->show();
    QCOMPARE(viewer->pos(), QPoint(50 + 10, 40 + 20 + 5));
    QVERIFY(viewer->testAttribute(Qt::WA_DeleteOnClose));
}

// Neither direction fits here. To the right, 540 + 10 plus at least 40 for the close column and
// margins already passes what 600 allows; below, 360 + 20 + 5 leaves less than 15 pixels.
void TestWhatsThisInfoViewer::opensAboveLeftNearBottomRightCorner()
{
    Fixture fixture(QPoint(540, 360));
    QVERIFY(fixture.exposed);
    auto* viewer = new WhatsThisInfoViewer(
        QStringLiteral("Ein etwas längerer Hilfetext"), fixture.anchor, &fixture.window, closePixmap());
    viewer->show();
    // The bubble ends 10 pixels left of the anchor's right edge, at 570, whatever width the text
    // gives it.
    QCOMPARE(viewer->x(), 540 + 40 - 10 - viewer->width());
    QCOMPARE(viewer->y(), 360 - 5 - viewer->height());
    QVERIFY(viewer->geometry().right() < fixture.anchor->geometry().right());
    QVERIFY(viewer->geometry().bottom() < fixture.anchor->geometry().top());
    // The arrow points down to the anchor from the bubble's lower right end.
    const QImage picture = viewer->grab().toImage();
    // The 32 x 16 arrow fills the lower right corner, so its middle is about 16 pixels from the
    // right. Six pixels above the bottom lies in the gap under the label, where only the painted
    // triangle can give this colour.
    const QColor arrow = picture.pixelColor(viewer->width() - 16, viewer->height() - 6);
    QCOMPARE(arrow.rgb(), QColor(72, 139, 73).rgb());
}

// Looks at the child widgets before the bubble is shown, which works because the constructor
// builds all of them and sets the size.
void TestWhatsThisInfoViewer::greenBubbleWithCloseButton()
{
    Fixture fixture(QPoint(10, 10));
    auto* viewer = new WhatsThisInfoViewer(QStringLiteral("<b>Text</b>"), fixture.anchor, &fixture.window, QPixmap());
    QLabel* label = viewer->findChild<QLabel*>();
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("<b>Text</b>"));
    QVERIFY(label->autoFillBackground());
    QCOMPARE(label->palette().color(QPalette::Window), QColor(72, 139, 73));
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::white));
    QVERIFY(viewer->graphicsEffect());
    QVERIFY(viewer->width() > label->sizeHint().width());

    // Without a close pixmap the button shows "X"; it closes and deletes the bubble.
    QPushButton* button = viewer->findChild<QPushButton*>();
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("X"));
    QVERIFY(button->isFlat());
    // The pointer turns null when the viewer is deleted, which is how the test sees the deletion
    // without touching freed memory.
    QPointer<WhatsThisInfoViewer> watch(viewer);
    viewer->show();
    button->click();
    deletePending();
    QVERIFY(watch.isNull());

    auto* withPixmap = new WhatsThisInfoViewer(QStringLiteral("Text"), fixture.anchor, &fixture.window, closePixmap());
    QPushButton* iconButton = withPixmap->findChild<QPushButton*>();
    QVERIFY(iconButton->text().isEmpty());
    QVERIFY(!iconButton->icon().isNull());
}

void TestWhatsThisInfoViewer::hidingAnchorClosesBubble()
{
    Fixture fixture(QPoint(10, 10));
    // Made as the hub's application object makes it, with the flags value 0.
    QPointer<WhatsThisInfoViewer> viewer(
        new WhatsThisInfoViewer(QStringLiteral("Hilfe"), 0, fixture.anchor, &fixture.window, closePixmap()));
    viewer->show();
    QCOMPARE(viewer->parentWidget(), &fixture.window);
    // Hiding the anchor sends it a Hide event, which the viewer receives as the anchor's event
    // filter and answers by closing itself.
    fixture.anchor->hide();
    deletePending();
    QVERIFY(viewer.isNull());

    // A bubble whose anchor is gone before it is shown stays where it is and does not crash.
    auto* anchor = new QWidget(&fixture.window);
    QPointer<WhatsThisInfoViewer> orphan(
        new WhatsThisInfoViewer(QStringLiteral("Hilfe"), anchor, &fixture.window, closePixmap()));
    // With the anchor gone, showing must skip the move and painting must manage without a position
    // to point at.
    delete anchor;
    orphan->show();
    orphan->update();
    QVERIFY(!orphan->grab().isNull());
    QVERIFY(!orphan.isNull());
}

void TestWhatsThisInfoViewer::pressOnCloseColumnOrOutsideCloses()
{
    Fixture fixture(QPoint(10, 10));
    QPointer<WhatsThisInfoViewer> viewer(
        new WhatsThisInfoViewer(QStringLiteral("Hilfe"), fixture.anchor, &fixture.window, closePixmap()));
    viewer->show();
    // On the text: stays open.
    QLabel* label = viewer->findChild<QLabel*>();
    // The click is sent to the viewer itself, not to the label, so the position is tested by the
    // viewer's own press handler. The label's geometry is already in viewer coordinates.
    QTest::mouseClick(viewer, Qt::LeftButton, {}, label->geometry().center());
    deletePending();
    QVERIFY(!viewer.isNull());
    // Below the close button, inside the close column.
    QPushButton* button = viewer->findChild<QPushButton*>();
    QWidget* column = button->parentWidget();
    // A press without a release is enough, because the viewer closes on the press. The spacer
    // under the button leaves this part of the column free.
    QTest::mousePress(
        viewer, Qt::LeftButton, {}, QPoint(column->geometry().center().x(), column->geometry().bottom() - 1));
    deletePending();
    QVERIFY(viewer.isNull());
}

QTEST_MAIN(TestWhatsThisInfoViewer)
#include "tst_whatsthisinfoviewer.moc"
