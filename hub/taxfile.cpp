/*
 * Answers questions about one tax-case file, partly from its own fields and partly through the
 * storage, which it looks up through its manager on each call. Without a manager or a storage,
 * path falls back to the stored path and loadInfo fails. The checks for existence and for an open
 * window build on the path that results.
 */
#include "taxfile.h"

#include "systemwideinfo.h"
#include "taxfilemanager.h"
#include "taxfilestorage.h"

#include <QFileInfo>

namespace {

// Text in any other layout gives an invalid QDateTime, so empty or malformed input clears the time
// that a setter held before.
QDateTime parseQuickViewTime(const QString& text)
{
    return QDateTime::fromString(text, QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

} // namespace

TaxFile::TaxFile(TaxFileManager* owner, const QString& id)
    : m_manager(owner)
    , m_id(id)
{ }

QString TaxFile::path(bool asStored) const
{
    TaxFileStorage* fileStorage = storage();
    if (!fileStorage)
        return m_filePath;
    return fileStorage->filePath(this, asStored);
}

QString TaxFile::displayName() const
{
    if (!m_name.isEmpty())
        return m_name;
    // An id "12" with company "Muster" gives "12", a line break and "(Muster)"; trimming drops the
    // leading break when the id is empty.
    QString text = m_displayId;
    if (!m_companyName.isEmpty())
        text += QStringLiteral("\n(") + m_companyName + QLatin1Char(')');
    text = text.trimmed();
    if (text.isEmpty())
        return QString();
    return text;
}

bool TaxFile::exists() const
{
    return QFileInfo::exists(path(false));
}

SharedMemorySegment::Presence TaxFile::openElsewhere(const QString& path, int waitMs)
{
    return SystemWideInfo(path).presence(waitMs);
}

QString TaxFile::cannotTellWhetherOpenText(const QString& consequence)
{
    return QStringLiteral("Es l\u00e4sst sich gerade nicht feststellen, ob der Steuerfall bereits in einem anderen "
                          "Fenster ge\u00f6ffnet ist.\n")
        + consequence + QStringLiteral(" Versuchen Sie es bitte in einigen Sekunden erneut.");
}

TaxFileStorage* TaxFile::storage() const
{
    if (!m_manager)
        return nullptr;
    return m_manager->storage();
}

bool TaxFile::loadInfo()
{
    TaxFileStorage* fileStorage = storage();
    if (!fileStorage)
        return false;
    return fileStorage->loadInfo(this);
}

void TaxFile::setElsterTransferTime(const QString& text)
{
    m_elsterTransferTime = parseQuickViewTime(text);
}

void TaxFile::setElsterBescheidTime(const QString& text)
{
    m_elsterBescheidTime = parseQuickViewTime(text);
}
