#pragma once

#include "dcassetproxy.h"

#include <QDir>

// A file kept in the receipt manager's data directory: commitFile copies the handed-over file there
// under a free name, and internalPath keeps only that name. Every path this proxy touches lies
// directly in the data directory; a stored name with a folder part names no file.
class DcAssetFilesystem : public DcAssetProxy
{
public:
    DcAssetFilesystem(int targetDocType, const QString& dataDirectory);

    // The data directory joined with the stored name; empty without a file, for a name that is not
    // a plain file name, or when the data directory does not exist.
    QString filePath() const override;
    bool commitFile() override;
    // Deletes the stored file (or a waiting handed-over file marked for deletion) and forgets it.
    bool removeFile() override;
    void refreshLocation() override;

    QDir dataDirectory() const { return m_dataDirectory; }

protected:
    // Only a plain file name, which stays inside the data directory.
    bool acceptsStoredPath(const QString& path) const override;

private:
    QDir m_dataDirectory;
};
