#pragma once

#include "dcassetproxy.h"

// A file that stays where it is, such as a tax-case file: internalPath keeps its full path, nothing
// is copied, and removing the asset forgets the path without deleting the file.
class DcAssetExternal : public DcAssetProxy
{
public:
    explicit DcAssetExternal(int targetDocType);

    QString filePath() const override;
    // Accepts a waiting file where it is. The file is the asset's own from then on, so it is never
    // deleted as a handed-over file.
    bool commitFile() override;
    bool removeFile() override;
    void refreshLocation() override;
};
