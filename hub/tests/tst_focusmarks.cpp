// ctest-labels: widget
#include "cconfiguration.h"
#include "finoracenter.h"
#include "finoracenterform.h"
#include "finoracentertaxcasearea.h"
#include "hubinstallationfixture.h"
#include "newtaxfilenamedialog.h"
#include "patience.h"
#include "screenfixture.h"
#include "stylevlm.h"
#include "taxfilesettings.h"
#include "titlewidget.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

// A control that takes the focus looks different while it has it: the buttons of the hub's dialogs
// and message boxes (with the colours of the demo installation), the close cross of a dialog, the
// sort box and the list of tax cases as tiles and as a table.
namespace {

QImage imageOf(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestFocusMarks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void focusedControlLooksDifferent_data();
    void focusedControlLooksDifferent();

private:
    TestSandbox m_sandbox;
};

// Where the control lives: the window to show, the control, and the control that holds the focus
// before (so that the control's own focus is the only change).
struct Scene
{
    std::unique_ptr<QWidget> window;
    QWidget* control = nullptr;
    QWidget* elsewhere = nullptr;
    // What is painted: the control itself or, for a list, its viewport.
    QWidget* painted = nullptr;
};

using SceneMaker = std::function<bool(Scene&)>;
Q_DECLARE_METATYPE(SceneMaker)

namespace {

bool renameDialog(Scene& scene, const char* control)
{
    auto dialog = std::make_unique<NewTaxFileNameDialog>(nullptr);
    dialog->setFileName(QStringLiteral("Anna"), QStringLiteral("/daten/Anna.est"));
    scene.elsewhere = dialog->findChild<QLineEdit*>(QStringLiteral("m_newFilenameLineEdit"));
    scene.control = qstrcmp(control, "close") == 0 ? dialog->titleWidget()->rightWidget()
                                                   : dialog->findChild<QPushButton*>(QLatin1String(control));
    scene.window = std::move(dialog);
    return scene.control && scene.elsewhere;
}

bool messageBox(Scene& scene, QMessageBox::StandardButton button)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, QStringLiteral("L\u00f6schen"),
        QStringLiteral("Wollen Sie die Datei wirklich l\u00f6schen?"), QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(QMessageBox::No);
    scene.control = box->button(button);
    scene.elsewhere = box->button(button == QMessageBox::Yes ? QMessageBox::No : QMessageBox::Yes);
    scene.window = std::move(box);
    return scene.control && scene.elsewhere;
}

bool hubWindow(Scene& scene, bool tiles, bool sortBox)
{
    cConfiguration& configuration = cConfiguration::instance();
    configuration.setString(FinoraCenter::layoutKey(), QStringLiteral("MinMax"), QString());
    configuration.setLong(QStringLiteral("StartCenter"), QStringLiteral("StorageType"), 2);
    auto window = std::make_unique<FinoraCenter>(nullptr);
    const FinoraCenterClass* ui = window->form();
    if (!QTest::qWaitFor([&] { return ui->m_buttonStorageDirectory->isChecked(); }))
        return false;
    (tiles ? ui->m_activateTaxFilesIconListButton : ui->m_activateTaxFilesListViewButton)->click();
    if (ui->m_taxFilesView->model()->rowCount() == 0)
        return false;
    scene.elsewhere = ui->m_searchTaxFilesLineEdit;
    scene.control = sortBox ? static_cast<QWidget*>(ui->m_sortTaxFilesComboBox) : ui->m_taxFilesView;
    scene.painted = sortBox ? nullptr : ui->m_taxFilesView->viewport();
    scene.window = std::move(window);
    return true;
}

} // namespace

void TestFocusMarks::initTestCase()
{
    QVERIFY(m_sandbox.isValid());
    QVERIFY(HubInstallationFixture::openWithPictures(m_sandbox));
    const QString folder = homeDataDir() + QLatin1Char('/');
    using TaxCaseFixture::dateTime;
    QVERIFY(TaxCaseFixture::writeTaxCase(folder + QStringLiteral("Anna M\u00fcller.est"),
        { QStringLiteral("Anna M\u00fcller"), {}, {}, {}, dateTime(2025, 3, 1), {}, dateTime(2025, 1, 10) }));
    QVERIFY(TaxCaseFixture::writeTaxCase(folder + QStringLiteral("Bernd Weber.est"),
        { QStringLiteral("Bernd Weber"), {}, {}, {}, {}, {}, dateTime(2025, 3, 10) }));
    QApplication::setStyle(new StyleVLM);
}

void TestFocusMarks::cleanupTestCase()
{
    QApplication::setStyle(QStringLiteral("Fusion"));
}

void TestFocusMarks::focusedControlLooksDifferent_data()
{
    QTest::addColumn<SceneMaker>("make");
    QTest::newRow("rename dialog: Abbrechen") << SceneMaker([](Scene& s) { return renameDialog(s, "m_cancelButton"); });
    QTest::newRow("rename dialog: Umbenennen")
        << SceneMaker([](Scene& s) { return renameDialog(s, "m_renameButton"); });
    QTest::newRow("rename dialog: close cross") << SceneMaker([](Scene& s) { return renameDialog(s, "close"); });
    QTest::newRow("message box: Ja") << SceneMaker([](Scene& s) { return messageBox(s, QMessageBox::Yes); });
    QTest::newRow("message box: Nein (default)") << SceneMaker([](Scene& s) { return messageBox(s, QMessageBox::No); });
    QTest::newRow("hub: sort box") << SceneMaker([](Scene& s) { return hubWindow(s, true, true); });
    QTest::newRow("hub: tiles") << SceneMaker([](Scene& s) { return hubWindow(s, true, false); });
    QTest::newRow("hub: table") << SceneMaker([](Scene& s) { return hubWindow(s, false, false); });
}

void TestFocusMarks::focusedControlLooksDifferent()
{
    QFETCH(SceneMaker, make);
    Scene scene;
    QVERIFY(make(scene));
    QWidget* painted = scene.painted ? scene.painted : scene.control;
    // The hub reads its folder of tax cases again a moment after its window is activated and lays its
    // view out anew after that: the pictures compared are taken once it has.
    std::unique_ptr<QSignalSpy> reread;
    if (const auto* hub = qobject_cast<FinoraCenter*>(scene.window.get()))
        reread = std::make_unique<QSignalSpy>(hub->taxCaseArea(), &FinoraCenterTaxCaseArea::refreshEnded);
    scene.window->show();
    QApplication::setActiveWindow(scene.window.get());
    QVERIFY(QTest::qWaitForWindowActive(scene.window.get()));
    if (reread) {
        QTRY_VERIFY_WITH_TIMEOUT(!reread->isEmpty(), Patience::untilItComes());
        if (auto* view = qobject_cast<QAbstractItemView*>(scene.control))
            view->doItemsLayout();
    }

    scene.elsewhere->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(scene.elsewhere->hasFocus());
    QVERIFY(!scene.control->hasFocus());
    const QImage unfocused = imageOf(painted);

    scene.control->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(scene.control->hasFocus());
    const QImage focused = imageOf(painted);
    QCOMPARE(focused.size(), unfocused.size());
    QVERIFY2(focused != unfocused, "the focus leaves no mark");

    // And the mark goes again with the focus.
    scene.elsewhere->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(scene.elsewhere->hasFocus());
    QVERIFY(imageOf(painted) == unfocused);
}

int main(int argc, char** argv)
{
    return ScreenFixture::run<TestFocusMarks>(argc, argv, ScreenFixture::fullHdScreen);
}
#include "tst_focusmarks.moc"
