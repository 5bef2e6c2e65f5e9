#pragma once

#include <QString>

// Files that hold enciphered secrets are kept readable by their owner only.
namespace OwnerFile {

// Creates the file empty with owner-only permissions when it does not exist yet, so that no
// later write ever leaves it open to others; tightens the permissions of an existing file.
// Answers whether the file exists with owner-only permissions afterwards.
bool prepare(const QString& path);

} // namespace OwnerFile
