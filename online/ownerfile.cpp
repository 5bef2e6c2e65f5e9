/*
 * Prepares a file for secrets: a missing one is first created empty, then both cases share the
 * same permission call.
 */
#include "ownerfile.h"

#include <QFile>
#include <QFileDevice>

namespace OwnerFile {

bool prepare(const QString& path)
{
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile file(path);
    if (!file.exists()) {
        // NewOnly makes the open fail if the file appeared after the check above.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return false;
        file.close();
    }
    return file.setPermissions(ownerOnly);
}

} // namespace OwnerFile
