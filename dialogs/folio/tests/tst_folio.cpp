// ctest-labels: widget
#include "folio.h"
#include "foliotext.h"
#include "modalanswerer.h"
#include "modaldialog.h"
#include "scanfilethread.h"
#include "summaryfixture.h"
#include "testsandbox.h"
#include "vistafoliowithpreview.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <thread>

using DataFileValues = QMap<QString, QString>;

namespace {

// Encodes a text as the library expects it from its callers, in code page 1252.
std::string bytes(const QString& text)
{
    return FolioText::encode(text);
}

// The escape is the code page 1252 byte for "ä"; a plain "ä" in this UTF-8 source would be two
// bytes. The closing "||" adds an empty pair, which the filter parser has to skip.
const char* const taxCaseFilter = "Steuerf\xe4lle (*.vlm)|*.vlm|Alle Dateien (*.*)|*.*||";

} // namespace

class TestFolio : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init before and cleanup after each test function, and for a data-driven one
    // around each row.
    void init();
    void cleanup();
    void buildsNameFilters();
    void plainDialogAnswers_data();
    void plainDialogAnswers();
    void startsInInitialFolderOnly();
    void previewDialogAddsDefaultExtension_data();
    void previewDialogAddsDefaultExtension();
    void previewShowsSelectedFile_data();
    void previewShowsSelectedFile();
    void previewFollowsSelectionInTheList();
    void staleAnswerIsDiscarded();
    void folderSelectionClearsThePreview();
    void overwritePromptDescribesTheFile_data();
    void overwritePromptDescribesTheFile();
    void openDialogNeverPrompts();
    void detailsBox();
    void closingWhileTheWorkerReads();

private:
    // Returns the full path, or an empty string when writing failed. A name with a subfolder needs
    // that folder to exist first.
    QString writeFile(const QString& name, const QMap<QString, QString>& values);

    // Renewed for each row, so a file written by one row cannot trigger an overwrite question in
    // another.
    std::unique_ptr<TestSandbox> m_sandbox;
};

void TestFolio::init()
{
    m_sandbox = std::make_unique<TestSandbox>();
    // A failure here makes Qt Test skip the test function itself.
    QVERIFY(m_sandbox->isValid());
}

void TestFolio::cleanup()
{
    // The test function has returned by now, so its dialogs and their workers are gone before the
    // folder is.
    m_sandbox.reset();
}

QString TestFolio::writeFile(const QString& name, const QMap<QString, QString>& values)
{
    const QString path = m_sandbox->filePath(name);
    if (!writeDataFile(path, values))
        return {};
    return path;
}

void TestFolio::buildsNameFilters()
{
    // The description keeps its own brackets and the patterns are added in a second pair. "*.*"
    // becomes "*", and the empty pair at the end yields no filter.
    QCOMPARE(ModernFolio::nameFiltersFrom(taxCaseFilter),
        QStringList({ QStringLiteral("Steuerfälle (*.vlm) (*.vlm)"), QStringLiteral("Alle Dateien (*.*) (*)") }));
    // The semicolon between patterns becomes the blank that Qt expects.
    QCOMPARE(ModernFolio::nameFiltersFrom("Texte|*.txt;*.csv"), QStringList({ QStringLiteral("Texte (*.txt *.csv)") }));
    QVERIFY(ModernFolio::nameFiltersFrom("").isEmpty());
    // A text without "|" is a single part, so there is no pair to turn into a filter.
    QVERIFY(ModernFolio::nameFiltersFrom("ohne Muster").isEmpty());
}

// Crosses both entry functions with both ways of closing the dialog.
void TestFolio::plainDialogAnswers_data()
{
    QTest::addColumn<bool>("preview");
    QTest::addColumn<bool>("accept");
    QTest::newRow("plain, OK") << false << true;
    QTest::newRow("plain, Abbrechen") << false << false;
    QTest::newRow("preview, OK") << true << true;
    QTest::newRow("preview, Abbrechen") << true << false;
}

void TestFolio::plainDialogAnswers()
{
    QFETCH(bool, preview);
    QFETCH(bool, accept);
    const QString path
        = writeFile(QStringLiteral("Müller.vlm"), { { QStringLiteral("FileType"), QStringLiteral("Steuerfall") } });
    QString title;
    // Has to be set up before the call, because exec returns only once the dialog is closed. The
    // title is copied inside, as the dialog no longer exists when the call is back.
    whenModal<ModernFolio>([&](ModernFolio* dialog) {
        title = dialog->windowTitle();
        if (!accept) {
            dialog->reject();
            return;
        }
        dialog->selectFile(path);
        dialog->accept();
    });
    // A recognisable start value, so that Abbrechen can be seen to leave it alone.
    std::string fileName = "vorher.vlm";
    StandinDataFileInfo info;
    const std::string folder = bytes(m_sandbox->root());
    // The literal is split after "\xd6" because "f" is a hex digit: written in one piece, the
    // escape would swallow the two letters that follow.
    const bool answer = preview ? showPreviewFolio(nullptr, true, taxCaseFilter, folder, fileName, "vlm",
                            "\xd6"
                            "ffnen",
                            "", &info)
                                : showFolio(nullptr, true, taxCaseFilter, folder, fileName, "vlm",
                                    "\xd6"
                                    "ffnen",
                                    "");
    QCOMPARE(answer, accept);
    // Also shows that the preview rows did not end in the fallback, whose plain dialog has no
    // title.
    QCOMPARE(title, QStringLiteral("Öffnen"));
    // After OK this is the full path, and the "ü" in its name must survive the way through code
    // page 1252 and back.
    QCOMPARE(FolioText::decode(fileName), accept ? path : QStringLiteral("vorher.vlm"));
}

// An initial folder counts only if it exists as a folder; the path of a file must be ignored, not
// reduced to the folder it lies in.
void TestFolio::startsInInitialFolderOnly()
{
    QVERIFY(m_sandbox->makeDirectory(QStringLiteral("Fälle")));
    const QString folder = m_sandbox->filePath(QStringLiteral("Fälle"));
    const QString file = writeFile(QStringLiteral("Fälle/a.vlm"), {});
    ModernFolio inFolder(nullptr, true, "", bytes(folder), "", "", "", true);
    QCOMPARE(inFolder.initialDirectory(), folder);
    QCOMPARE(inFolder.directory().absolutePath(), folder);

    ModernFolio notAFolder(nullptr, true, "", bytes(file), "", "", "", true);
    // isDir is false for the file, so the constructor sets neither the member nor the directory.
    QVERIFY(notAFolder.initialDirectory().isEmpty());
    QVERIFY(notAFolder.directory().absolutePath() != file);
}

// The last column is the name expected after "neu" was entered: with "vlm" it becomes "neu.vlm",
// without a default extension it stays "neu".
void TestFolio::previewDialogAddsDefaultExtension_data()
{
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QString>("defaultExtension");
    QTest::addColumn<QString>("expectedName");
    QTest::newRow("plain with extension") << false << QStringLiteral("vlm") << QStringLiteral("neu.vlm");
    QTest::newRow("preview with extension") << true << QStringLiteral("vlm") << QStringLiteral("neu.vlm");
    QTest::newRow("plain without") << false << QString() << QStringLiteral("neu");
    QTest::newRow("preview without") << true << QString() << QStringLiteral("neu");
}

void TestFolio::previewDialogAddsDefaultExtension()
{
    QFETCH(bool, preview);
    QFETCH(QString, defaultExtension);
    QFETCH(QString, expectedName);
    whenModal<ModernFolio>([](ModernFolio* dialog) {
        // A bare name without a folder; the dialog completes it with the initial folder, as the
        // full path compared at the end shows.
        dialog->selectFile(QStringLiteral("neu"));
        dialog->accept();
    });
    std::string fileName;
    StandinDataFileInfo info;
    const std::string folder = bytes(m_sandbox->root());
    const std::string extension = bytes(defaultExtension);
    const bool answer = preview
        ? showPreviewFolio(nullptr, false, taxCaseFilter, folder, fileName, extension, "Speichern", "", &info)
        : showFolio(nullptr, false, taxCaseFilter, folder, fileName, extension, "Speichern", "");
    // The sandbox holds no such file, so accepting must succeed without an overwrite question.
    QVERIFY(answer);
    QCOMPARE(FolioText::decode(fileName), m_sandbox->filePath(expectedName));
}

// An empty personTitle or stateTitle stands for a group box that must be hidden; a title with an
// empty text stands for a box that is shown without content.
void TestFolio::previewShowsSelectedFile_data()
{
    QTest::addColumn<DataFileValues>("values");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("personTitle");
    QTest::addColumn<QString>("person");
    QTest::addColumn<QString>("stateTitle");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("moreEnabled");

    // Person has two lines, of which the preview shows the first. One transmission is enough for
    // "erfolgt".
    QTest::newRow("tax case filed once") << DataFileValues { { QStringLiteral("FileType"),
                                                                 QStringLiteral("Steuererklärung") },
        { QStringLiteral("VJahr"), QStringLiteral("2024") },
        { QStringLiteral("Person"), QStringLiteral("Max Muster\r\nErika Muster") },
        { QStringLiteral("AnzahlMitElsterVersendet"), QStringLiteral("1") } }
                                         << QStringLiteral("Steuererklärung für das Jahr 2024")
                                         << QStringLiteral("Steuerzahler:") << QStringLiteral("Max Muster")
                                         << QStringLiteral("Elsterversand:") << QStringLiteral("erfolgt") << true;
    // Without a year the type text keeps its trailing blank, and a count of 0 hides the state box.
    QTest::newRow("tax case not filed") << DataFileValues { { QStringLiteral("FileType"),
                                                                QStringLiteral("Steuerfall") },
        { QStringLiteral("Person"), QStringLiteral("Max") },
        { QStringLiteral("AnzahlMitElsterVersendet"), QStringLiteral("0") } }
                                        << QStringLiteral("Steuerfall für das Jahr ") << QStringLiteral("Steuerzahler:")
                                        << QStringLiteral("Max") << QString() << QString() << true;
    // The blank after the type comes from readFileSummary, which appends it for this kind of file.
    QTest::newRow("utility-cost statement")
        << DataFileValues { { QStringLiteral("FileType"), QStringLiteral("Nebenkostenabrechnung") },
               { QStringLiteral("Person"), QStringLiteral("Vermieterin") },
               { QStringLiteral("NK_ZeitraumAnfang"), QStringLiteral("01.01.2024") },
               { QStringLiteral("NK_ZeitraumEndeStandart"), QStringLiteral("31.12.2024") } }
        << QStringLiteral("Nebenkostenabrechnung ") << QStringLiteral("Vermieter:") << QStringLiteral("Vermieterin")
        << QStringLiteral("Zeitraum:") << QStringLiteral("01.01.2024 bis 31.12.2024") << true;
    // With only the end date known, the period box stays visible but empty. The missing person
    // likewise leaves an empty text under its title.
    QTest::newRow("statement without start")
        << DataFileValues { { QStringLiteral("FileType"), QStringLiteral("Nebenkostenabrechnung") },
               { QStringLiteral("NK_ZeitraumEndeStandart"), QStringLiteral("31.12.2024") } }
        << QStringLiteral("Nebenkostenabrechnung ") << QStringLiteral("Vermieter:") << QString()
        << QStringLiteral("Zeitraum:") << QString() << true;
    // An estate plan has a person but no state to show.
    QTest::newRow("estate plan") << DataFileValues { { QStringLiteral("FileType"), QStringLiteral("Erbschaftsplan") },
        { QStringLiteral("Person"), QStringLiteral("Opa") } }
                                 << QStringLiteral("Erbschaftsplan") << QStringLiteral("Erblasser:")
                                 << QStringLiteral("Opa") << QString() << QString() << true;
    // With no values stored, the read falls back to the desktop's type name, so both boxes stay
    // hidden and the button stays off.
    QTest::newRow("no data file") << DataFileValues() << QString() << QString() << QString() << QString() << QString()
                                  << false;
}

void TestFolio::previewShowsSelectedFile()
{
    QFETCH(DataFileValues, values);
    QFETCH(QString, type);
    QFETCH(QString, personTitle);
    QFETCH(QString, person);
    QFETCH(QString, stateTitle);
    QFETCH(QString, state);
    QFETCH(bool, moreEnabled);
    const QString path = writeFile(QStringLiteral("datei.vlm"), values);
    StandinDataFileInfo info;
    VistaFolioWithPreview dialog(nullptr, true, taxCaseFilter, bytes(m_sandbox->root()), "", "", "Öffnen", &info);
    auto* typeLabel = dialog.findChild<QLabel*>(QStringLiteral("typeLabel"));
    auto* personGroup = dialog.findChild<QGroupBox*>(QStringLiteral("personGroup"));
    auto* personLabel = dialog.findChild<QLabel*>(QStringLiteral("personLabel"));
    auto* stateGroup = dialog.findChild<QGroupBox*>(QStringLiteral("stateGroup"));
    auto* stateLabel = dialog.findChild<QLabel*>(QStringLiteral("stateLabel"));
    auto* moreButton = dialog.findChild<QPushButton*>(QStringLiteral("moreButton"));
    QVERIFY(typeLabel && personGroup && personLabel && stateGroup && stateLabel && moreButton);
    // The dialog is not shown in this test, so isVisible would be false for all its widgets.
    // isHidden tells whether a widget was hidden explicitly.
    QVERIFY(personGroup->isHidden());
    QVERIFY(stateGroup->isHidden());
    QVERIFY(!moreButton->isHidden());
    QVERIFY(!moreButton->isEnabled());

    dialog.onFileNameChange(path);
    // The answer arrives as a posted event and no event loop has run since the request, so the
    // button must still be off.
    QVERIFY(!moreButton->isEnabled());
    if (values.isEmpty()) {
        // A file that the data manager does not read shows the desktop's type name only.
        QTRY_VERIFY(!typeLabel->text().trimmed().isEmpty());
    } else {
        // The QTRY macros process events while they wait, which is what delivers the worker's
        // answer.
        QTRY_COMPARE(typeLabel->text(), type);
    }
    // Plain comparisons are enough from here on: one event carries the whole record, so the other
    // widgets are filled together with the type.
    QCOMPARE(moreButton->isEnabled(), moreEnabled);
    QCOMPARE(personGroup->isHidden(), personTitle.isEmpty());
    if (!personTitle.isEmpty()) {
        QCOMPARE(personGroup->title(), personTitle);
        QCOMPARE(personLabel->text(), person);
    }
    QCOMPARE(stateGroup->isHidden(), stateTitle.isEmpty());
    if (!stateTitle.isEmpty()) {
        QCOMPARE(stateGroup->title(), stateTitle);
        QCOMPARE(stateLabel->text(), state);
    }

    // Another folder resets the pane.
    dialog.onFolderChange();
    QVERIFY(typeLabel->text().isEmpty());
    QVERIFY(personGroup->isHidden());
    QVERIFY(!moreButton->isEnabled());
}

// Checks the way from the dialog's own name field to the preview, without calling onFileNameChange
// directly.
void TestFolio::previewFollowsSelectionInTheList()
{
    writeFile(QStringLiteral("fall.vlm"),
        { { QStringLiteral("FileType"), QStringLiteral("Steuerfall") },
            { QStringLiteral("VJahr"), QStringLiteral("2023") } });
    StandinDataFileInfo info;
    VistaFolioWithPreview dialog(nullptr, true, taxCaseFilter, bytes(m_sandbox->root()), "", "", "Öffnen", &info);
    // This is the object name inside Qt's own file dialog, so the widget exists only because
    // ModernFolio turns the native dialog off.
    auto* nameEdit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* typeLabel = dialog.findChild<QLabel*>(QStringLiteral("typeLabel"));
    QVERIFY(nameEdit && typeLabel);
    // The list writes the chosen name into the name field, as typing does.
    nameEdit->setText(QStringLiteral("fall.vlm"));
    QTRY_COMPARE(typeLabel->text(), QStringLiteral("Steuerfall für das Jahr 2023"));
    // The field holds just the name; the dialog must have completed it with its current folder.
    QCOMPARE(FolioText::decode(dialog.currentPathName()), m_sandbox->filePath(QStringLiteral("fall.vlm")));
}

// An answer for a file that is no longer selected must not reach the preview. The test makes such
// an answer itself, so it does not depend on the worker's timing.
void TestFolio::staleAnswerIsDiscarded()
{
    const QString first
        = writeFile(QStringLiteral("eins.vlm"), { { QStringLiteral("FileType"), QStringLiteral("Steuerfall") } });
    const QString second
        = writeFile(QStringLiteral("zwei.vlm"), { { QStringLiteral("FileType"), QStringLiteral("Erbschaftsplan") } });
    StandinDataFileInfo info;
    VistaFolioWithPreview dialog(nullptr, true, taxCaseFilter, bytes(m_sandbox->root()), "", "", "Öffnen", &info);
    dialog.onFileNameChange(second);
    auto stale = std::make_unique<DataFileSummary>();
    stale->mode = DataFileSummary::Preview;
    // Reads the first file on this thread. The record's path names that file, while the dialog's
    // selection is already the second.
    QVERIFY(dialog.scanFileThread()->readNow(bytes(first).c_str(), *stale));
    dialog.onFileInfoReady(std::move(stale));
    auto* typeLabel = dialog.findChild<QLabel*>(QStringLiteral("typeLabel"));
    // This is the text the first file would give: its type, no year and hence a trailing blank.
    QVERIFY(typeLabel->text() != QStringLiteral("Steuerfall für das Jahr "));
    // The answer for the current selection must still get through afterwards.
    QTRY_COMPARE(typeLabel->text(), QStringLiteral("Erbschaftsplan"));
}

void TestFolio::folderSelectionClearsThePreview()
{
    const QString path = writeFile(QStringLiteral("fall.vlm"),
        { { QStringLiteral("FileType"), QStringLiteral("Erbschaftsplan") },
            { QStringLiteral("Person"), QStringLiteral("Opa") } });
    QVERIFY(QDir(m_sandbox->root()).mkdir(QStringLiteral("Ordner")));
    StandinDataFileInfo info;
    VistaFolioWithPreview dialog(nullptr, true, taxCaseFilter, bytes(m_sandbox->root()), "", "", "Öffnen", &info);
    auto* typeLabel = dialog.findChild<QLabel*>(QStringLiteral("typeLabel"));
    auto* moreButton = dialog.findChild<QPushButton*>(QStringLiteral("moreButton"));
    dialog.onFileNameChange(path);
    // Waits for the file's preview first; only then does the button going off below prove that the
    // folder cleared it.
    QTRY_VERIFY(moreButton->isEnabled());

    dialog.onFileNameChange(m_sandbox->filePath(QStringLiteral("Ordner")));
    // No waiting here: the pane must be cleared within the call, not by a later answer.
    QVERIFY(!moreButton->isEnabled());
    QVERIFY(typeLabel->text().trimmed().isEmpty());
    // A folder is no file to open, so the current path must be empty.
    QCOMPARE(dialog.currentPathName(), std::string());
    // The file's answer arriving late is not shown for the folder.
    auto late = std::make_unique<DataFileSummary>();
    late->mode = DataFileSummary::Preview;
    QVERIFY(dialog.scanFileThread()->readNow(bytes(path).c_str(), *late));
    dialog.onFileInfoReady(std::move(late));
    QVERIFY(!moreButton->isEnabled());
    QVERIFY(typeLabel->text().trimmed().isEmpty());
}

// Crosses a readable tax case and a plain text file with both answers to the question.
void TestFolio::overwritePromptDescribesTheFile_data()
{
    QTest::addColumn<bool>("taxCase");
    QTest::addColumn<bool>("replace");
    QTest::newRow("tax case, Ja") << true << true;
    QTest::newRow("tax case, Nein") << true << false;
    QTest::newRow("text file, Ja") << false << true;
    QTest::newRow("text file, Nein") << false << false;
}

// The question before overwriting should describe what would be lost if the existing file is a
// data file, and stay short if it is not.
void TestFolio::overwritePromptDescribesTheFile()
{
    QFETCH(bool, taxCase);
    QFETCH(bool, replace);
    QString path = m_sandbox->filePath(QStringLiteral("alt.vlm"));
    if (taxCase) {
        path = writeFile(QStringLiteral("alt.vlm"),
            { { QStringLiteral("FileType"), QStringLiteral("Steuererklärung") },
                { QStringLiteral("VJahr"), QStringLiteral("2024") },
                { QStringLiteral("Person"), QStringLiteral("Jürgen") } });
    } else {
        // The same name with content that is no data file, so the summary has a type and a date
        // only.
        QVERIFY(m_sandbox->writeFile(QStringLiteral("alt.vlm"), "nur Text"));
    }
    StandinDataFileInfo info;
    VistaFolioWithPreview dialog(
        nullptr, false, taxCaseFilter, bytes(m_sandbox->root()), "", "vlm", "Speichern", &info);
    // Entered without an extension: the default "vlm" makes it "alt.vlm", the existing file. The
    // question must concern that completed name.
    dialog.selectFile(QStringLiteral("alt"));
    ModalAnswerer replies;
    // The answer is queued beforehand, because accept does not return while the message box is
    // open.
    replies.answerNext(replace ? QMessageBox::Yes : QMessageBox::No);
    dialog.accept();
    // Exactly one box: a further question for the same file, such as Qt's own, would be counted
    // here.
    QCOMPARE(replies.boxCount(), 1);
    QCOMPARE(replies.lastBox().icon, QMessageBox::Warning);
    const QString text = replies.lastBox().text;
    QVERIFY2(text.startsWith(path + QStringLiteral(" besteht bereits.\n")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Möchten Sie die bestehende Datei löschen und durch diese ersetzen?")));
    // The summary block, indented by four blanks, and the closing advice must appear for the tax
    // case and be absent for the text file, hence the comparison with taxCase.
    QCOMPARE(text.contains(QStringLiteral("Diese Datei enthält:\n    Steuererklärung für das Jahr 2024\n")), taxCase);
    QCOMPARE(text.contains(QStringLiteral("    Jürgen\n")), taxCase);
    QCOMPARE(text.endsWith(QStringLiteral("Dies ist nur in seltenen Fällen sinnvoll.")), taxCase);
    // After No the dialog has not been finished, and a QDialog that was not finished still has the
    // result 0, which is Rejected.
    QCOMPARE(dialog.result(), replace ? int(QDialog::Accepted) : int(QDialog::Rejected));
    if (replace)
        QCOMPARE(dialog.pathName(), bytes(path));

    // A new name is taken without a question.
    VistaFolioWithPreview fresh(nullptr, false, taxCaseFilter, bytes(m_sandbox->root()), "", "vlm", "Speichern", &info);
    fresh.selectFile(QStringLiteral("neu"));
    fresh.accept();
    QCOMPARE(fresh.result(), int(QDialog::Accepted));
    // The counter covers both dialogs, so an unchanged 1 means that the new name caused no box.
    QCOMPARE(replies.boxCount(), 1);
}

// Opening an existing file is the normal case, so the question must be tied to the save dialog. No
// answer is queued, and the count has to stay at 0.
void TestFolio::openDialogNeverPrompts()
{
    const QString path
        = writeFile(QStringLiteral("alt.vlm"), { { QStringLiteral("FileType"), QStringLiteral("Steuerfall") } });
    StandinDataFileInfo info;
    VistaFolioWithPreview dialog(nullptr, true, taxCaseFilter, bytes(m_sandbox->root()), "", "vlm", "Öffnen", &info);
    ModalAnswerer replies;
    dialog.selectFile(path);
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(replies.boxCount(), 0);
}

// Clicks the details button twice, once with the file in place and once after its removal.
void TestFolio::detailsBox()
{
    const QString path = writeFile(QStringLiteral("fall.vlm"),
        { { QStringLiteral("FileType"), QStringLiteral("Erbschaftsplan") },
            { QStringLiteral("Person"), QStringLiteral("Opa") } });
    StandinDataFileInfo info;
    VistaFolioWithPreview dialog(nullptr, true, taxCaseFilter, bytes(m_sandbox->root()), "", "", "Öffnen", &info);
    auto* moreButton = dialog.findChild<QPushButton*>(QStringLiteral("moreButton"));
    dialog.onFileNameChange(path);
    QTRY_VERIFY(moreButton->isEnabled());
    ModalAnswerer replies;
    // One answer for each of the two clicks; both are queued before the first box opens.
    replies.answerNext(QMessageBox::Ok);
    replies.answerNext(QMessageBox::Ok);
    moreButton->click();
    QCOMPARE(replies.boxCount(), 1);
    // QVERIFY2 prints the whole text on failure. Only start and end are compared, because the part
    // between them contains the file's modification time.
    QVERIFY2(replies.lastBox().text.startsWith(QStringLiteral("Detailinformationen:\nDateityp: Erbschaftsplan\n")),
        qPrintable(replies.lastBox().text));
    QVERIFY(replies.lastBox().text.endsWith(QStringLiteral("Erblasser: Opa")));
    QCOMPARE(replies.lastBox().icon, QMessageBox::NoIcon);

    // The file went away meanwhile: nothing more is known.
    QVERIFY(QFile::remove(path));
    // The selection has not changed, so the button is still enabled. That the text differs now
    // shows that the file is read anew on each click and not taken from the preview.
    moreButton->click();
    QCOMPARE(replies.boxCount(), 2);
    QCOMPARE(replies.lastBox().text, QStringLiteral("Es stehen leider keine\nweiteren Informationen zur Verfügung"));
    QCOMPARE(replies.lastBox().icon, QMessageBox::Information);
    // Both queued answers were used, so no expected box is missing.
    QCOMPARE(replies.pendingActions(), 0);
}

// Destroys the dialog at two awkward moments: while the worker is inside a read, and while a
// finished answer waits in the event queue.
void TestFolio::closingWhileTheWorkerReads()
{
    const QString path
        = writeFile(QStringLiteral("fall.vlm"), { { QStringLiteral("FileType"), QStringLiteral("Steuerfall") } });
    // Declared before the dialogs, so it outlives their workers, which keep using it until they
    // are stopped.
    GatedDataFileInfo info;
    info.gateClosed = true;
    {
        // Closed while the worker is inside a read: the read ends, its answer goes nowhere.
        auto dialog = std::make_unique<VistaFolioWithPreview>(
            nullptr, true, taxCaseFilter, bytes(m_sandbox->root()), "", "", "Öffnen", &info);
        dialog->onFileNameChange(path);
        // Waits up to ten seconds for the worker to enter readFile; without this the dialog could
        // be gone before the read began.
        QVERIFY(info.entered.tryAcquire(1, 10000));
        // The gate must be opened from another thread, because destroying the dialog blocks this
        // one until the read ends. The short pause lets the destruction begin first.
        std::thread opener([&info] {
            QThread::msleep(20);
            info.open();
        });
        dialog.reset();
        // The thread refers to info and must have ended before this block is left: destroying a
        // std::thread that was not joined ends the program.
        opener.join();
    }
    // Lets the second part read without waiting at the gate.
    info.gateClosed = false;
    {
        // Closed with a finished answer still on its way.
        auto dialog = std::make_unique<VistaFolioWithPreview>(
            nullptr, true, taxCaseFilter, bytes(m_sandbox->root()), "", "", "Öffnen", &info);
        dialog->onFileNameChange(path);
        // A pending request is served before the worker obeys the stop, so the answer is posted by
        // the time this returns. It stays in the queue, since this thread has not processed
        // events.
        QVERIFY(dialog->scanFileThread()->stop(50));
        dialog.reset();
    }
    // Qt drops the events posted to an object when it is destroyed. Running the queue once more
    // would expose one still aimed at the deleted dialog.
    QCoreApplication::processEvents();
}

// Creates the QApplication that widgets need. The moc file is included below it because the class
// with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestFolio)
#include "tst_folio.moc"
