#pragma once

#include <QString>

// The section of the hub window's own settings: sort, storage, view and start of the tax-return program.
const QString& startCenterSection();

// The data folders of the user's settings: [Settings] HomeDataDir and [Files] WorkDirVorjahr.
// Read absolute, without trailing separators.
QString homeDataDir();
bool setHomeDataDir(const QString& path);
// The folder of last year's work when it exists, else homeDataDir.
QString previousYearWorkDir();
bool setPreviousYearWorkDir(const QString& path);
