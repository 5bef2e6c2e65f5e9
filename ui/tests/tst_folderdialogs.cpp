// ctest-labels: widget
#include "folderbrowserdialog.h"
#include "qivdummyfolio.h"
#include "qivfolio.h"
#include "qivfoliowidget.h"
#include "testsandbox.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <memory>

namespace {

// Searches by type alone, so the result is definite only while the dialog holds a single line
// edit.
QLineEdit* nameEdit(FolderBrowserDialog& dialog)
{
    return dialog.findChild<QLineEdit*>();
}

// Matches the exact caption, since the Ok and Cancel buttons of the button box are push buttons
// too. Returns null if no button bears it.
QPushButton* createButton(FolderBrowserDialog& dialog)
{
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Verzeichnis anlegen"))
            return button;
    }
    return nullptr;
}

// Asks the box for its standard button, which works whatever caption the style or language gives
// it.
QPushButton* okButton(FolderBrowserDialog& dialog)
{
    return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
}

} // namespace

// Each test function, and each data row, runs between init() and cleanup() on a new directory
// tree, so folders created by one case can't influence the next. The dialogs work on real
// directories in that tree.
class TestFolderDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void buildsFolderTree();
    void nameDecidesDefaultButton();
    void returnCreatesThenAccepts();
    void createsBelowSelectedFolder_data();
    void createsBelowSelectedFolder();
    void withoutSelectionNothingIsCreated();
    void cancelKeepsSelection();
    void folioOkAcceptsCancelRejects();

private:
    // Owns the temporary tree from init() to cleanup(); m_base points into it and is stale after
    // the reset.
    std::unique_ptr<TestSandbox> m_sandbox;
    QString m_base;
};

void TestFolderDialogs::initTestCase()
{
    // Set once for the whole run, so that style-dependent details such as default buttons don't
    // vary with the desktop.
    QApplication::setStyle(QStringLiteral("Fusion"));
}

void TestFolderDialogs::init()
{
    m_sandbox = std::make_unique<TestSandbox>();
    QVERIFY(m_sandbox->isValid());
    // Creates "daten" along with its subfolder. The file written next serves as a name that no new
    // folder can take.
    QVERIFY(m_sandbox->makeDirectory(QStringLiteral("daten/vorhanden")));
    QVERIFY(m_sandbox->writeFile(QStringLiteral("daten/datei"), "x"));
    // Cleaned because the tests compare it as a string with selectedPath(), which returns cleaned
    // paths.
    m_base = QDir::cleanPath(m_sandbox->filePath(QStringLiteral("daten")));
}

void TestFolderDialogs::cleanup()
{
    m_sandbox.reset();
}

void TestFolderDialogs::buildsFolderTree()
{
    FolderBrowserDialog dialog;
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    dialog.setDescription(QStringLiteral("Bitte wählen Sie Ihr Datenverzeichnis aus"));
    // QVERIFY leaves the function on failure, so the label is not dereferenced when it is missing.
    QVERIFY(dialog.findChild<QLabel*>());
    QCOMPARE(dialog.findChild<QLabel*>()->text(), QStringLiteral("Bitte wählen Sie Ihr Datenverzeichnis aus"));
    QCOMPARE(nameEdit(dialog)->placeholderText(), QStringLiteral("Neuer Verzeichnisname"));
    auto* tree = dialog.findChild<QTreeView*>();
    QVERIFY(tree->header()->isHidden());
    QVERIFY(!tree->isColumnHidden(0));
    for (int column = 1; column <= 3; ++column)
        QVERIFY(tree->isColumnHidden(column));

    // Folders only; the path comes back cleaned and absolute.
    dialog.setSelectedPath(m_base + QStringLiteral("/vorhanden/../vorhanden/"));
    QCOMPARE(dialog.selectedPath(), m_base + QStringLiteral("/vorhanden"));
    // A path that doesn't exist must clear the selection, not leave the previous folder selected.
    dialog.setSelectedPath(m_base + QStringLiteral("/gibtsnicht"));
    QCOMPARE(dialog.selectedPath(), QString());

    dialog.setNewFolderVisible(false);
    // The dialog is never shown here, so isVisible() would be false either way. isVisibleTo()
    // tells whether the widget would appear along with the dialog.
    QVERIFY(!nameEdit(dialog)->isVisibleTo(&dialog));
    QVERIFY(!createButton(dialog)->isVisibleTo(&dialog));
    dialog.setNewFolderVisible(true);
    QVERIFY(nameEdit(dialog)->isVisibleTo(&dialog));
    QVERIFY(createButton(dialog)->isVisibleTo(&dialog));
}

void TestFolderDialogs::nameDecidesDefaultButton()
{
    FolderBrowserDialog dialog;
    QPushButton* create = createButton(dialog);
    QVERIFY(!create->isEnabled());
    // One typed character is enough to enable the create button and make it the default in place
    // of Ok; deleting it must undo both.
    QTest::keyClick(nameEdit(dialog), Qt::Key_N);
    QVERIFY(create->isEnabled());
    QVERIFY(create->isDefault());
    QVERIFY(!okButton(dialog)->isDefault());
    QTest::keyClick(nameEdit(dialog), Qt::Key_Backspace);
    QVERIFY(!create->isEnabled());
    QVERIFY(!create->isDefault());
    QVERIFY(okButton(dialog)->isDefault());
}

void TestFolderDialogs::returnCreatesThenAccepts()
{
    FolderBrowserDialog dialog;
    dialog.setSelectedPath(m_base);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClicks(nameEdit(dialog), QStringLiteral("Belege 2024"));
    // With a name typed, Return triggers the create button. Success selects the new folder and
    // empties the field, which hands the default back to Ok, so the dialog must still be open
    // here.
    QTest::keyClick(nameEdit(dialog), Qt::Key_Return);
    QVERIFY(QFileInfo(m_base + QStringLiteral("/Belege 2024")).isDir());
    QCOMPARE(dialog.selectedPath(), m_base + QStringLiteral("/Belege 2024"));
    QCOMPARE(nameEdit(dialog)->text(), QString());
    QVERIFY(dialog.isVisible());

    // The same key now accepts, because the name field is empty.
    QTest::keyClick(nameEdit(dialog), Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.selectedPath(), m_base + QStringLiteral("/Belege 2024"));
}

// The column "selected" is relative to m_base, and an empty value means that the selection stays
// on m_base. "keptText" is what remains in the name field: nothing after success, the typed name
// after a failure so that the user can correct it.
void TestFolderDialogs::createsBelowSelectedFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("keptText");
    QTest::newRow("existing folder is selected") << "vorhanden"
                                                 << "vorhanden"
                                                 << "";
    QTest::newRow("several levels") << "a/b"
                                    << "a/b"
                                    << "";
    // Joined with the selected folder, "/oben" must give daten/oben and not a folder at the root
    // of the file system.
    QTest::newRow("leading slash stays below") << "/oben"
                                               << "oben"
                                               << "";
    QTest::newRow("name of a file fails") << "datei"
                                          << ""
                                          << "datei";
    QTest::newRow("climbing out is refused") << "../draussen"
                                             << ""
                                             << "../draussen";
    // Starts with a harmless part: from "daten" the path goes to daten/a, back to daten, up to the
    // sandbox and on to "draussen". A check for a leading ".." alone would miss it.
    QTest::newRow("climbing out deeper is refused") << "a/../../draussen"
                                                    << ""
                                                    << "a/../../draussen";
}

void TestFolderDialogs::createsBelowSelectedFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, selected);
    QFETCH(QString, keptText);
    FolderBrowserDialog dialog;
    dialog.setSelectedPath(m_base);
    // Setting the text also enables the create button; click() does nothing on a disabled one.
    nameEdit(dialog)->setText(name);
    createButton(dialog)->click();
    // For "a/b" this is m_base/a/b, for the refused "datei" it is m_base itself.
    const QString expected = selected.isEmpty() ? m_base : m_base + QLatin1Char('/') + selected;
    QCOMPARE(dialog.selectedPath(), expected);
    QVERIFY(QFileInfo(expected).isDir());
    QCOMPARE(nameEdit(dialog)->text(), keptText);
    // Checked for every row. One level above "daten" is still inside the sandbox, so a folder that
    // escaped would be found here and removed with the tree.
    QVERIFY(!QFileInfo::exists(m_sandbox->filePath(QStringLiteral("draussen"))));
    QVERIFY(QFileInfo(m_base + QStringLiteral("/datei")).isFile());
}

void TestFolderDialogs::withoutSelectionNothingIsCreated()
{
    FolderBrowserDialog dialog;
    dialog.setSelectedPath(m_base + QStringLiteral("/gibtsnicht"));
    QCOMPARE(dialog.selectedPath(), QString());
    const QString before = QDir::currentPath();
    // An empty selection joined with a relative name would resolve against the working directory.
    // Moving that to m_base makes such a stray folder appear where the test looks for it.
    QVERIFY(QDir::setCurrent(m_base));
    nameEdit(dialog)->setText(QStringLiteral("neu"));
    createButton(dialog)->click();
    // Restored before the remaining checks, since a failing one returns and would leave the
    // process in a directory that cleanup() removes.
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(nameEdit(dialog)->text(), QStringLiteral("neu"));
    QVERIFY(!QFileInfo::exists(m_base + QStringLiteral("/neu")));
    QCOMPARE(dialog.selectedPath(), QString());
}

void TestFolderDialogs::cancelKeepsSelection()
{
    FolderBrowserDialog dialog;
    dialog.setSelectedPath(m_base + QStringLiteral("/vorhanden"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // The path stays readable after cancelling, so callers must look at result() to learn whether
    // the choice was confirmed.
    QCOMPARE(dialog.selectedPath(), m_base + QStringLiteral("/vorhanden"));
}

void TestFolderDialogs::folioOkAcceptsCancelRejects()
{
    QIVFolio folio;
    QVERIFY(!folio.parentWidget());
    // The widget and its children are found by object name; renaming them in the form breaks these
    // lookups.
    auto* widget = folio.findChild<QIVFolioWidget*>(QStringLiteral("widget"));
    QVERIFY(widget);
    auto* lineEdit = widget->findChild<QLineEdit*>(QStringLiteral("m_lineEdit"));
    auto* ok = widget->findChild<QPushButton*>(QStringLiteral("m_btnOk"));
    auto* cancel = widget->findChild<QPushButton*>(QStringLiteral("m_btnCancel"));
    QVERIFY(lineEdit && ok && cancel);
    QCOMPARE(ok->text(), QStringLiteral("Ok"));
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));

    QSignalSpy okClicked(widget, &QIVFolioWidget::clicked_Ok);
    folio.show();
    lineEdit->setText(QStringLiteral("/daten//belege/../2024/"));
    ok->click();
    QCOMPARE(okClicked.count(), 1);
    // The signal carries the text exactly as typed, while path() returns it cleaned: the double
    // slash and the trailing one go, and "belege/.." cancels out, leaving "/daten/2024".
    QCOMPARE(okClicked.at(0).at(0).toString(), QStringLiteral("/daten//belege/../2024/"));
    QCOMPARE(folio.path(), QStringLiteral("/daten/2024"));
    QVERIFY(!folio.isVisible());
    QCOMPARE(folio.result(), int(QDialog::Accepted));

    QIVDummyFolio dummy;
    // The class needs its own meta-object for this; without one, the name of a base class would be
    // reported.
    QCOMPARE(dummy.metaObject()->className(), "QIVDummyFolio");
    auto* dummyWidget = dummy.findChild<QIVFolioWidget*>(QStringLiteral("widget"));
    QSignalSpy cancelClicked(dummyWidget, &QIVFolioWidget::clicked_Cancel);
    dummy.show();
    // Text in the field must not turn Cancel into an acceptance.
    dummyWidget->findChild<QLineEdit*>()->setText(QStringLiteral("/irgendwo"));
    dummyWidget->findChild<QPushButton*>(QStringLiteral("m_btnCancel"))->click();
    QCOMPARE(cancelClicked.count(), 1);
    QVERIFY(!dummy.isVisible());
    QCOMPARE(dummy.result(), int(QDialog::Rejected));
}

QTEST_MAIN(TestFolderDialogs)
#include "tst_folderdialogs.moc"
