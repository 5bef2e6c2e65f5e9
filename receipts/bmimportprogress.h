#pragma once

#include <QProgressDialog>
#include <QTimer>

// The progress of an import of receipt files, window-modal on the receipt manager's window. Each
// file takes one share of the bar, and within it each page its part as the converter reports it
// (PdfConverter::progressMakePdf). While a page is being decoded, converted and written, the bar
// creeps on within that page's part, never past it, so that it moves several times a second for as
// long as the work runs, however long one page takes.
//
// Cancelling ("Abbrechen", Escape, closing the dialog) stops the import after the current file:
// the dialog stays, its cancel button disabled, until the caller hides it, so the window stays
// blocked while that file is finished. A dialog without cancel button cannot be cancelled.
class BMImportProgress : public QProgressDialog
{
    Q_OBJECT

public:
    // Steps of the bar per file.
    static constexpr int FileSteps = 1000;
    // How often the bar moves on while a page is being worked on, in milliseconds.
    static constexpr int CreepInterval = 200;

    // cancelText empty: no cancel button.
    BMImportProgress(const QString& label, const QString& cancelText, int files, QWidget* parent);
    ~BMImportProgress() override;

    // Whether the user asked to stop (or cancel() was called).
    bool cancelRequested() const { return m_cancelRequested || wasCanceled(); }
    // That many files are done; the next one begins.
    void setFilesDone(int done);

public Q_SLOTS:
    // The converter's progress within the current file: currentPage of sumPages has begun
    // (0: the file is being opened).
    void showPageProgress(int sumPages, int currentPage);
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void requestCancel();
    void creep();
    void moveTo(int value);

    QTimer m_creep;
    bool m_cancellable = false;
    bool m_cancelRequested = false;
    int m_files = 0;
    int m_filesDone = 0;
    // The end of the current page's part of the bar, not reached before the page is done.
    int m_partEnd = 0;
};
