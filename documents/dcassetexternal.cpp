/*
 * Leaves a file at its own full path and changes only the bookkeeping: commitFile marks a waiting
 * path as external, and filePath answers it only with that location.
 */
#include "dcassetexternal.h"

DcAssetExternal::DcAssetExternal(int targetDocType)
    : DcAssetProxy(targetDocType)
{ }

QString DcAssetExternal::filePath() const
{
    return m_location == External ? m_internalPath : QString();
}

bool DcAssetExternal::commitFile()
{
    if (m_fileSyncState == Waiting || m_fileSyncState == WaitingDownload) {
        m_location = External;
        m_fileSyncState = InPlace;
        m_deleteSourceFile = false;
    }
    return true;
}

bool DcAssetExternal::removeFile()
{
    // Cleared together with the path, so the base destructor finds nothing to delete.
    m_deleteSourceFile = false;
    m_internalPath.clear();
    m_location = NoFile;
    return true;
}

void DcAssetExternal::refreshLocation()
{
    m_location = m_internalPath.isEmpty() ? NoFile : External;
}
