#pragma once

#include <QObject>
#include <QProcess>
#include <QSet>

class FinoraCenterTaxCaseArea;
class QWidget;
class TaxFile;

// The main window's start and supervision of the tax-return program: opening a listed tax-case file,
// starting a new one, the question when the file is open already, and the bookkeeping of the started
// programs, which minimises the window while any runs.
class FinoraCenterTaxReturnProgram : public QObject
{
    Q_OBJECT

public:
    FinoraCenterTaxReturnProgram(QWidget* window, FinoraCenterTaxCaseArea* taxCaseArea);

    // "VLM.exe" in the program folder.
    static QString taxReturnProgramPath();
    static QString readVifVersion();
    // True from the start of the program on a file until the program has published that it has the
    // file open, or has ended: one gesture that reaches openTaxFile more than once starts it once.
    bool isTaxFileStarting(const QString& path) const { return m_taxFilesStarting.contains(path); }
    int runningVlmCount() const { return m_runningVlmCount; }

public Q_SLOTS:
    void openTaxFile(const QString& taxFileId);
    void addTaxFile(const QString& mode);
    bool createNewTaxFileInFolder(const QString& mode, bool convert);

private Q_SLOTS:
    void vlmFinished(int exitCode, QProcess::ExitStatus exitStatus);

private:
    // True when the program has the file open; then the user is asked about that window.
    bool isTaxFileOpenElsewhere(const QString& path, QWidget* parent);
    void openTaxFileInProgram(TaxFile* taxFile);
    QStringList buildOpenTaxFileArguments(const TaxFile* taxFile) const;
    // The started process (owned by the caller until it finishes), or null after the error message.
    QProcess* startVLM(const QStringList& arguments);
    QProcess* startCountedVLM(const QStringList& arguments);
    void guardTaxFileStart(const QString& path, QProcess* process);
    // The notice before a forecast; false when the user cancels it.
    bool confirmPrognosisStart(QWidget* parent);
    // One started program less; the last one restores and activates the window.
    void countProgramEnd();
    // A started process that could not run after all: counted as ended and deleted, which also ends
    // the start guard of its file.
    void startFailedLater(QProcess* process);

    QWidget* m_window;
    FinoraCenterTaxCaseArea* m_taxCaseArea;
    int m_runningVlmCount = 0;
    QSet<QString> m_taxFilesStarting;
};
