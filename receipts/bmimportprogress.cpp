#include "bmimportprogress.h"

#include <QCloseEvent>
#include <QPushButton>

BMImportProgress::BMImportProgress(const QString& label, const QString& cancelText, int files, QWidget* parent)
    : QProgressDialog(label, cancelText, 0, qMax(1, files) * FileSteps, parent)
    , m_cancellable(!cancelText.isEmpty())
    , m_files(qMax(1, files))
{
    setWindowModality(Qt::WindowModal);
    setMinimumDuration(0);
    // The caller hides the dialog when the import is over; a full bar or a cancel does not.
    setAutoReset(false);
    setAutoClose(false);
    // The dialog's own connection (made by name) would hide it at once.
    const bool taken = disconnect(this, SIGNAL(canceled()), this, SLOT(cancel()));
    Q_ASSERT(taken);
    Q_UNUSED(taken);
    connect(this, &QProgressDialog::canceled, this, &BMImportProgress::requestCancel);
    m_creep.setInterval(CreepInterval);
    connect(&m_creep, &QTimer::timeout, this, &BMImportProgress::creep);
    setFilesDone(0);
}

BMImportProgress::~BMImportProgress() = default;

void BMImportProgress::setFilesDone(int done)
{
    m_filesDone = qBound(0, done, m_files);
    const int start = m_filesDone * FileSteps;
    moveTo(start);
    // Until the converter tells its pages, the file counts as one page.
    m_partEnd = qMin(start + FileSteps, maximum());
    if (m_filesDone == m_files)
        m_creep.stop();
}

void BMImportProgress::showPageProgress(int sumPages, int currentPage)
{
    if (sumPages <= 0)
        return;
    const int page = qBound(0, currentPage, sumPages);
    const int start = m_filesDone * FileSteps;
    const int begun = start + int(qint64(FileSteps) * qMax(0, page - 1) / sumPages);
    m_partEnd = start + int(qint64(FileSteps) * qMax(1, page) / sumPages);
    if (value() < begun)
        moveTo(begun);
}

void BMImportProgress::creep()
{
    // A fortieth of what is left of the page's part, at least one step, the end itself never: a
    // page that takes a minute still moves the bar at the end of it.
    if (m_filesDone == m_files)
        return;
    const int left = m_partEnd - 1 - value();
    if (left > 0)
        moveTo(value() + qMax(1, left / 40));
}

void BMImportProgress::moveTo(int value)
{
    setValue(qBound(minimum(), value, maximum()));
}

void BMImportProgress::requestCancel()
{
    if (!m_cancellable || m_cancelRequested)
        return;
    m_cancelRequested = true;
    // The click is taken; the current file is still finished.
    if (auto* button = findChild<QPushButton*>())
        button->setEnabled(false);
}

void BMImportProgress::reject()
{
    // Escape: a cancel where the dialog offers one; the dialog stays until the import ends.
    requestCancel();
}

void BMImportProgress::closeEvent(QCloseEvent* event)
{
    event->ignore();
    requestCancel();
}

void BMImportProgress::showEvent(QShowEvent* event)
{
    QProgressDialog::showEvent(event);
    m_creep.start();
}

void BMImportProgress::hideEvent(QHideEvent* event)
{
    m_creep.stop();
    QProgressDialog::hideEvent(event);
}
