// ctest-labels: widget
#include "applicationcolorscheme.h"
#include "hubinstallationfixture.h"
#include "modalanswerer.h"
#include "newtaxfilenamedialog.h"
#include "patience.h"
#include "stylevlm.h"
#include "titlewidget.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

// Drives the rename dialog both directly through validateName and through its widgets, which are
// found by object name; renaming a widget in the dialog therefore breaks these tests. Message
// boxes are modal, so tests that expect one set up a ModalAnswerer before the call that opens it.
class TestNewTaxFileNameDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void validateName_data();
    void validateName();
    void nameTooLongKeepsTheDialogOpen();
    void replacingInvalidCharactersLetsTheUserCheckFirst_data();
    void replacingInvalidCharactersLetsTheUserCheckFirst();
    void enterRenamesAndShowSelectsTheName();
    void buttonsKeepRoomAroundTheirText();
    void closeCrossIsLightOnTheDarkTitle();

private:
    // A member rather than a local of initTestCase, so that the installation opened in it lasts
    // for all tests of the class.
    TestSandbox m_sandbox;
};

void TestNewTaxFileNameDialog::initTestCase()
{
    // The installation's colours and pictures, as the hub has them when it renames.
    QVERIFY(m_sandbox.isValid());
    QVERIFY(HubInstallationFixture::openWithPictures(m_sandbox));
}

void TestNewTaxFileNameDialog::validateName_data()
{
    QTest::addColumn<QString>("name");
    // pathRest is the number of characters in front of the name in the full path. The suffix
    // column, if not empty, adds a dot and itself to that path.
    QTest::addColumn<int>("pathRest");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("message");
    const QString tooLong = QStringLiteral("Der Dateinamen ist zu lang.");
    QTest::newRow("empty") << QString() << 10 << QString() << false
                           << QStringLiteral("Bitte geben Sie einen Dateinamen an.");
    QTest::newRow("plain") << QStringLiteral("Anna M\u00fcller 2025") << 30 << QStringLiteral("est") << true
                           << QString();
    // 200 characters before the name and 60 in it make 260, the longest path accepted; the next
    // row has one more.
    QTest::newRow("path of exactly 260") << QString(60, QLatin1Char('a')) << 200 << QString() << true << QString();
    QTest::newRow("path of 261") << QString(61, QLatin1Char('a')) << 200 << QString() << false << tooLong;
    // The length is checked before the characters: the path has 200 + 63 = 263 characters, and the
    // user is not also asked about the colon.
    QTest::newRow("too long and invalid: length only")
        << QStringLiteral("a:b") + QString(60, QLatin1Char('a')) << 200 << QString() << false << tooLong;
    // A name counts in the file system's bytes: an umlaut takes two. The companion "<name>.est_Backup"
    // is the longest name the rename writes.
    const QString umlauts = QString(122, QChar(u'\u00e4'));
    // The path has only 20 + 148 + 4 = 172 characters, but the name alone takes 296 bytes, so a
    // check of the path length would let it pass.
    QTest::newRow("148 umlauts: path short, name too long")
        << QString(148, QChar(u'\u00e4')) << 20 << QStringLiteral("est") << false << tooLong;
    // 122 umlauts take 244 bytes and ".est_Backup" takes 11, together 255, the most a name may
    // have.
    QTest::newRow("companion name of exactly 255 bytes") << umlauts << 20 << QStringLiteral("est") << true << QString();
    // With the extra letter the file itself has 245 + 4 = 249 bytes and would fit; only the
    // companion, 245 + 11 = 256, is over the limit.
    QTest::newRow("file name fits, companion of 256 bytes does not")
        << umlauts + QLatin1Char('a') << 20 << QStringLiteral("est") << false << tooLong;
    // The name is that of the accepted row, but ".vorw_Backup" is 12 bytes long, which makes 256.
    // The limit for the name thus depends on the suffix.
    QTest::newRow("longer suffix counts") << umlauts << 20 << QStringLiteral("vorw") << false << tooLong;
}

void TestNewTaxFileNameDialog::validateName()
{
    QFETCH(QString, name);
    QFETCH(int, pathRest);
    QFETCH(QString, suffix);
    QFETCH(bool, valid);
    QFETCH(QString, message);
    NewTaxFileNameDialog dialog;
    // Only the length of the path matters here, so the part before the name is just a run of
    // slashes.
    const QString fullPath = QString(pathRest, QLatin1Char('/')) + name;
    dialog.setFileName(name, suffix.isEmpty() ? fullPath : fullPath + QLatin1Char('.') + suffix);
    ModalAnswerer answerer;
    QCOMPARE(dialog.validateName(), valid);
    // A valid name must pass silently, without any box.
    if (message.isEmpty()) {
        QCOMPARE(answerer.boxCount(), 0);
        return;
    }
    QCOMPARE(answerer.boxCount(), 1);
    QCOMPARE(answerer.lastBox().title, QStringLiteral("Umbenennen"));
    QCOMPARE(answerer.lastBox().text, message);
    QCOMPARE(answerer.lastBox().icon, QMessageBox::Critical);
    QCOMPARE(answerer.lastBox().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // Refusing a name must not change it in the dialog.
    QCOMPARE(dialog.fileName(), name);
}

void TestNewTaxFileNameDialog::nameTooLongKeepsTheDialogOpen()
{
    // The typed name stays for the user to shorten; nothing is renamed.
    const QString name = QString(148, QChar(u'\u00e4'));
    NewTaxFileNameDialog dialog;
    dialog.setFileName(QStringLiteral("Bernd Weber"), QStringLiteral("/daten/Bernd Weber.est"));
    auto* lineEdit = dialog.findChild<QLineEdit*>(QStringLiteral("m_newFilenameLineEdit"));
    auto* renameButton = dialog.findChild<QPushButton*>(QStringLiteral("m_renameButton"));
    QVERIFY(lineEdit && renameButton);
    dialog.show();
    // The name is put in through the line edit, as typing would, so the check must use the edited
    // text and not the name given to setFileName.
    lineEdit->setText(name);
    ModalAnswerer answerer;
    // The dialog is to be closed by its own code alone; otherwise its visibility at the end would
    // prove nothing.
    answerer.leaveAlone(&dialog);
    renameButton->click();
    QCOMPARE(answerer.boxCount(), 1);
    QCOMPARE(answerer.lastBox().text, QStringLiteral("Der Dateinamen ist zu lang."));
    // It stays while the user shortens the name: events run meanwhile.
    QTest::qWait(50);
    QVERIFY(dialog.isVisible());
    // Rejected is also the result of a dialog that has not finished yet, so this only rules out an
    // acceptance. That the dialog is still open follows from isVisible.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(dialog.fileName(), name);
}

void TestNewTaxFileNameDialog::replacingInvalidCharactersLetsTheUserCheckFirst_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestNewTaxFileNameDialog::replacingInvalidCharactersLetsTheUserCheckFirst()
{
    QFETCH(bool, replace);
    NewTaxFileNameDialog dialog;
    dialog.setFileName(QStringLiteral("a:b?c"), QStringLiteral("/daten/a:b?c.est"));
    ModalAnswerer answerer;
    answerer.leaveAlone(&dialog);
    // The answer must be queued before the click, because click() returns only after the box has
    // been closed.
    answerer.answerNext(replace ? QMessageBox::Yes : QMessageBox::No);
    auto* renameButton = dialog.findChild<QPushButton*>(QStringLiteral("m_renameButton"));
    QVERIFY(renameButton);
    dialog.show();
    renameButton->click();
    QCOMPARE(answerer.boxCount(), 1);
    QCOMPARE(answerer.lastBox().text,
        QStringLiteral(
            "Der Dateiname ist ung\u00fcltig.\nSollen die ung\u00fcltigen Zeichen automatisch ersetzt "
            "werden?\n(Es wird noch nicht umbenannt, Sie k\u00f6nnen den Namen vorher noch pr\u00fcfen)\n\n"));
    QCOMPARE(answerer.lastBox().buttons, QMessageBox::Yes | QMessageBox::No);
    // Either way the dialog stays open, while events run: the user sees the name before anything is
    // renamed.
    QTest::qWait(50);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // The colon and the question mark are each replaced by an underscore, so "a:b?c" becomes
    // "a_b_c"; after No the name stays as typed.
    QCOMPARE(dialog.fileName(), replace ? QStringLiteral("a_b_c") : QStringLiteral("a:b?c"));
    // After No the name is still invalid, so the accepting second click is tried for Yes only.
    if (!replace)
        return;
    // The replaced name passes the check: the count of boxes stays at 1, and this click closes the
    // dialog as accepted.
    renameButton->click();
    QCOMPARE(answerer.boxCount(), 1);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestNewTaxFileNameDialog::enterRenamesAndShowSelectsTheName()
{
    NewTaxFileNameDialog dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("NewTaxFileNameDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Steuerfall umbenennen"));
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("m_newFilenameLabel"));
    auto* lineEdit = dialog.findChild<QLineEdit*>(QStringLiteral("m_newFilenameLineEdit"));
    auto* cancelButton = dialog.findChild<QPushButton*>(QStringLiteral("m_cancelButton"));
    auto* renameButton = dialog.findChild<QPushButton*>(QStringLiteral("m_renameButton"));
    QVERIFY(label && lineEdit && cancelButton && renameButton);
    QCOMPARE(label->text(), QStringLiteral("Dateiname"));
    QCOMPARE(cancelButton->text(), QStringLiteral("Abbrechen"));
    QCOMPARE(renameButton->text(), QStringLiteral("Umbenennen"));
    QVERIFY(renameButton->isDefault());
    // A button with autoDefault takes over Return when it has the focus. Without it on the cancel
    // button, Return cannot cancel by accident.
    QVERIFY(!cancelButton->isDefault() && !cancelButton->autoDefault());

    dialog.setFileName(QStringLiteral("Bernd Weber"), QStringLiteral("/daten/Bernd Weber.est"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, Patience::untilItComes()));
    QCOMPARE(lineEdit->selectedText(), QStringLiteral("Bernd Weber"));
    // The window system grants the focus some time after showing, so it is waited for; keys should
    // go in only once the field is ready for them.
    QTRY_VERIFY_WITH_TIMEOUT(lineEdit->hasFocus(), Patience::untilItComes());
    // The typed text replaces the selected name. Without the selection it would be added to the
    // old one, and the comparison of the file name below would fail.
    QTest::keyClicks(lineEdit, QStringLiteral("Bernd Weber 2025"));
    QTest::keyClick(lineEdit, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.fileName(), QStringLiteral("Bernd Weber 2025"));

    // Cancel rejects; the name is not taken.
    NewTaxFileNameDialog second;
    second.setFileName(QStringLiteral("x"), QStringLiteral("/x.est"));
    second.show();
    // The pointer is fetched anew, as the earlier one belongs to the first dialog's button.
    cancelButton = second.findChild<QPushButton*>(QStringLiteral("m_cancelButton"));
    cancelButton->click();
    QCOMPARE(second.result(), int(QDialog::Rejected));
    // The result alone could not show that Cancel worked, since it is Rejected from the start; the
    // closed window does.
    QVERIFY(!second.isVisible());
}

void TestNewTaxFileNameDialog::buttonsKeepRoomAroundTheirText()
{
    // The hub's sheets give push buttons a border and no padding, as this one does.
    qApp->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid black; padding: 0px; }"));
    // The sheet applies to the whole application. A failing QVERIFY returns from the function
    // early, and the guard removes the sheet in that case too.
    const auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    NewTaxFileNameDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, Patience::untilItComes()));
    // The names serve twice: to find the button and as the message that tells which one failed.
    for (const char* name : { "m_cancelButton", "m_renameButton" }) {
        auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
        const QFontMetrics metrics(button->font());
        // With the text centred, this asks for at least 12 pixels on its left and right, and the
        // height below for 6 above and below. The sheet sets the padding to 0, so the room has to
        // come from elsewhere.
        QVERIFY2(button->width() >= metrics.horizontalAdvance(button->text()) + 24, name);
        QVERIFY2(button->height() >= metrics.height() + 12, name);
    }
}

void TestNewTaxFileNameDialog::closeCrossIsLightOnTheDarkTitle()
{
    // The hub's style gives the title bar its dark colour; the close cross must stand out on it.
    QApplication::setStyle(new StyleVLM);
    // Declared before the dialog and so run after the dialog is destroyed: the style changes only
    // when no widget of this test uses it any more.
    const auto restore = qScopeGuard([] { QApplication::setStyle(QStringLiteral("Fusion")); });
    NewTaxFileNameDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, Patience::untilItComes()));
    const QColor title = ApplicationColorScheme::instance()->color(QStringLiteral("DialogTitle-bkg"));
    QCOMPARE(dialog.titleWidget()->palette().color(QPalette::Window), title);
    // The pixel counts below mean something only on a dark title. Lightness runs from 0 to 255, so
    // a title of at most 109 is at least 92 away from a pixel counted as light.
    QVERIFY(title.lightness() < 110);
    auto* button = dialog.findChild<QWidget*>(QStringLiteral("DialogCloseButton"));
    QVERIFY(button);
    QVERIFY(button->isVisible());
    QImage image(button->size(), QImage::Format_ARGB32);
    // A new QImage has undefined content. Filled with the title's colour, pixels the button does
    // not paint count as neither light nor dark.
    image.fill(title);
    button->render(&image);
    int light = 0;
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int lightness = image.pixelColor(x, y).lightness();
            light += lightness > 200 ? 1 : 0;
            // The margin of 10 tolerates small deviations from the title's colour: with a title of
            // lightness 60, a pixel counts as dark below 50.
            dark += lightness < title.lightness() - 10 ? 1 : 0;
        }
    }
    // More than 10 light pixels are asked for, so a few stray ones do not pass for a cross. The
    // count is printed on failure.
    QVERIFY2(light > 10, qPrintable(QString::number(light)));
    // Not one pixel may be clearly darker than the title, which rules out a dark cross drawn
    // beside or under the light one.
    QCOMPARE(dark, 0);
}

// The dialog is a widget and needs a full QApplication, which the guiless main would not create.
QTEST_MAIN(TestNewTaxFileNameDialog)
#include "tst_newtaxfilenamedialog.moc"
