/*
 * Keeps a list of TaxFile objects in step with the entries a storage delivers. refresh rebuilds
 * the list in the storage's order, reusing objects whose id is still present, and reports its
 * course through beginRefresh, refreshProgress and endRefresh. A semaphore guards the run; a
 * storage change in the meantime is noted and leads to another run afterwards. The manager owns
 * the objects, and a refresh deletes those no longer delivered.
 */
#include "taxfilemanager.h"

#include "taxfile.h"
#include "taxfileentry.h"
#include "taxfilestorage.h"

#include <QHash>

#include <utility>

TaxFileManager::TaxFileManager(const QString& productYear, TaxFileStorage* storage, QObject* parent)
    : QObject(parent)
    , m_productYear(productYear)
    , m_storage(storage)
{
    if (m_storage)
        connect(m_storage, &TaxFileStorage::storageChanged, this, &TaxFileManager::onStorageChanged);
}

TaxFileManager::~TaxFileManager()
{
    qDeleteAll(m_taxFiles);
}

bool TaxFileManager::isRefreshing() const
{
    return m_refreshSemaphore.available() == 0;
}

QList<TaxFile*> TaxFileManager::taxFiles() const
{
    return m_taxFiles;
}

TaxFile* TaxFileManager::taxFile(const QString& id) const
{
    if (id.isEmpty())
        return nullptr;
    for (TaxFile* file : m_taxFiles) {
        if (file->id() == id)
            return file;
    }
    return nullptr;
}

TaxFile* TaxFileManager::taxFileForPath(const QString& path) const
{
    if (!m_storage)
        return nullptr;
    const QString id = m_storage->taxFileIdForPath(path);
    if (id.isEmpty())
        return nullptr;
    return taxFile(id);
}

bool TaxFileManager::hasTaxFiles() const
{
    return !m_taxFiles.isEmpty();
}

TaxFileStorage* TaxFileManager::storage() const
{
    return m_storage;
}

void TaxFileManager::refresh()
{
    // tryAcquire returns at once when a receiver of the signals below calls refresh again; waiting
    // would block the thread that has to release.
    if (!m_refreshSemaphore.tryAcquire())
        return;

    Q_EMIT beginRefresh();

    // The previous files by id, in list order, so that a path delivered twice finds its two objects.
    QHash<QString, QList<TaxFile*>> previous;
    previous.reserve(m_taxFiles.size());
    for (TaxFile* file : std::as_const(m_taxFiles))
        previous[file->id()].append(file);
    m_taxFiles.clear();

    const QList<TaxFileEntry> entries = m_storage ? m_storage->taxFileEntries() : QList<TaxFileEntry>();
    const int count = int(entries.size());
    m_taxFiles.reserve(count);
    for (int index = 0; index < count; ++index) {
        const TaxFileEntry& entry = entries.at(index);
        Q_EMIT refreshProgress(index + 1, count);

        TaxFile* file = nullptr;
        bool changed = true;
        const auto found = previous.find(entry.id);
        if (found != previous.end() && !found->isEmpty()) {
            // Taken out of the hash, since whatever remains there is deleted below: two previous
            // objects with one id and a single new entry leave the second to be deleted.
            file = found->takeFirst();
            changed = file->m_modified != entry.modified;
            // The same absolute path, but the folder storage may now list it from another folder.
            file->m_filePath = entry.path;
        } else {
            file = new TaxFile(this, entry.id);
            file->m_filePath = entry.path;
            file->m_mode = entry.mode;
            file->m_name = entry.name;
            connect(file, &TaxFile::taxFileDataChanged, this, &TaxFileManager::taxFileDataChanged);
        }
        if (changed) {
            file->m_modified = entry.modified;
            file->m_created = entry.created;
            file->loadInfo();
        }
        m_taxFiles.append(file);
    }

    // Pointers to these files handed out earlier become invalid here, before endRefresh is sent.
    for (const QList<TaxFile*>& files : std::as_const(previous))
        qDeleteAll(files);

    Q_EMIT endRefresh();
    // Released before the repeat below, because the nested refresh would otherwise fail to acquire
    // it and return without doing anything.
    m_refreshSemaphore.release();

    // The files listed may belong to the folder before the change; their stored paths would resolve
    // against the new one.
    if (std::exchange(m_storageChangedDuringRefresh, false))
        refresh();
}

void TaxFileManager::onStorageChanged()
{
    if (isRefreshing()) {
        // refresh would return without effect now; any number of changes during one run leads to a
        // single repeat.
        m_storageChangedDuringRefresh = true;
        return;
    }
    refresh();
}
