// ctest-labels: widget
#include "dialog.h"
#include "titlewidget.h"
#include "windowblockedshadow.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

namespace {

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
};

void TestDialog::closeButtonOnlyWhenAsked()
{
    Dialog without(nullptr, false, false);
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
    QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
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

QTEST_MAIN(TestDialog)
#include "tst_dialog.moc"
