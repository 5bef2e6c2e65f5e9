/*
 * Prepares process-wide state for a test: the file is written before the store is initialised with
 * its bare name, and an early false leaves the base directory changed but both symbols not yet
 * set.
 */
#include "webapisettings.h"

#include "csettingsstore.h"
#include "directorysymbols.h"
#include "testsandbox.h"

bool setUpWebApiSettings(const TestSandbox& sandbox)
{
    DirectorySymbols::setBaseDirectory(sandbox.filePath(QStringLiteral("app")));
    if (!sandbox.writeFile(QStringLiteral("app/VLMKonf.ini"), "[WebAPI]\n"))
        return false;
    cSettingsStore::instance().setCacheEnabled(false);
    if (!cSettingsStore::instance().init(QStringLiteral("VLMKonf.ini")))
        return false;
    DirectorySymbols::setSymbol(QStringLiteral("LOCAL_APPDATA"), sandbox.filePath(QStringLiteral("local")));
    DirectorySymbols::setSymbol(QStringLiteral("COMPANY"), QStringLiteral("Finora"));
    return true;
}
