// ctest-labels: widget
#include "dialog.h"
#include "titlewidget.h"
#include "windowblockedshadow.h"

#include <QAbstractButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

namespace {

// Overrides reject() without calling the base, so the dialog neither closes nor emits rejected.
// The counter therefore rises only when a caller reaches reject() through virtual dispatch.
class CountingDialog : public Dialog
{
public:
    using Dialog::Dialog;
    void reject() override { ++rejects; }
    int rejects = 0;
};

} // namespace

class TestDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void closeButtonOnlyWhenAsked();
    void closeButtonRejects();
    void quittingRejectsThroughOverride();
    void carriesBlockedShadow();
    void frameWithoutBlendingShowsNoBlack();
};

void TestDialog::closeButtonOnlyWhenAsked()
{
    Dialog without(nullptr, false, false);
    // Both lookups matter: the title widget must have no right widget, and no hidden close button
    // may exist elsewhere in the object tree.
    QCOMPARE(without.titleWidget()->rightWidget(), nullptr);
    QCOMPARE(without.findChild<QWidget*>(QStringLiteral("DialogCloseButton")), nullptr);
    QVERIFY(without.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(without.contentWidget()->autoFillBackground());

    Dialog with;
    QWidget* button = with.findChild<QWidget*>(QStringLiteral("DialogCloseButton"));
    QVERIFY(button);
    QCOMPARE(with.titleWidget()->rightWidget(), button);
}

void TestDialog::closeButtonRejects()
{
    Dialog dialog;
    // Shown first, because a dialog that was never shown would pass the later visibility check
    // without being closed.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    auto* button = dialog.findChild<QAbstractButton*>(QStringLiteral("DialogCloseButton"));
    QVERIFY(button);
    button->click();
    QCOMPARE(rejected.count(), 1);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestDialog::quittingRejectsThroughOverride()
{
    CountingDialog counting;
    Dialog plain;
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    QSignalSpy plainRejected(&plain, &QDialog::rejected);
    // Invoking the signal by name runs its connected slots without ending the application. QVERIFY
    // also fails if no such method is found.
    QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
    // This dialog was never shown, so rejection on quitting must not depend on visibility.
    QCOMPARE(counting.rejects, 1);
    QCOMPARE(plainRejected.count(), 1);
    QVERIFY(!plain.isVisible());
}

void TestDialog::carriesBlockedShadow()
{
    Dialog dialog;
    auto* shadow = dialog.findChild<WindowBlockedShadow*>();
    QVERIFY(shadow);
    QCOMPARE(shadow->parentWidget(), &dialog);
}

void TestDialog::frameWithoutBlendingShowsNoBlack()
{
    // An X server without a compositing manager turns the transparent shadow margin black; there the
    // dialog paints its shadow on its own window colour.
    const auto restore = qScopeGuard([] { CustomFrameDialog::setWindowSystemBlends(true); });
    // The switch is static and outlives this test. The guard resets it even when a failing check
    // returns early.
    CustomFrameDialog::setWindowSystemBlends(false);
    Dialog dialog;
    QPalette palette = dialog.palette();
    // White has lightness 255 and black 0, so a limit of 200 leaves room for a light shadow but
    // not for a black margin.
    palette.setColor(QPalette::Window, Qt::white);
    dialog.setPalette(palette);
    dialog.resize(200, 120);
    QVERIFY(!dialog.testAttribute(Qt::WA_TranslucentBackground));
    const QImage image = dialog.grab().toImage();
    // Two corners and two edge midpoints; in a 200 x 120 image the last pixel is (199, 119).
    for (const QPoint corner : { QPoint(0, 0), QPoint(100, 0), QPoint(0, 60), QPoint(199, 119) }) {
        const QColor pixel = image.pixelColor(corner);
        QCOMPARE(pixel.alpha(), 255);
        QVERIFY2(pixel.lightness() > 200, qPrintable(pixel.name()));
    }

    // The guard runs only at the end of the function, too late for the second dialog, which has to
    // be built with blending on.
    CustomFrameDialog::setWindowSystemBlends(true);
    Dialog blended;
    QVERIFY(blended.testAttribute(Qt::WA_TranslucentBackground));
}

QTEST_MAIN(TestDialog)
#include "tst_dialog.moc"
