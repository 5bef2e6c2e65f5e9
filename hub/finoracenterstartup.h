#pragma once

#include <QString>

class QCoreApplication;

// The start-up of the program FinoraCenter: everything that main does, in its order, and the steps
// that tests drive one by one.
namespace FinoraCenterStartup {

// The template of the application name and the year texts of its placeholders.
QString applicationNameTemplate();
// Replaces, case-sensitively and in this order, "$ThisYear" by "2025", "$LastYear" by "2024",
// "$NextYear" by "2026" and "$NextNextYear" by "2027".
QString applicationName(const QString& nameTemplate);

// False, after the message, when the program folder is a network (UNC) path: the start is refused.
bool checkProgramLocation(const QString& programDirectory);

// Safe mode ([Compatibility] SecureStart exactly 1): software OpenGL for widgets and Qt Quick. Must
// run before the application object exists. Answers whether the safe mode is on.
bool applySafeMode(long secureStart);

// Zoom percent ([Anzeige] Scale, clamped by the metric manager) and the semantic sizes of
// "SizeMapping.xml" in the program folder. Answers the zoom set.
int applyZoom(long scalePercent);

// German (Germany) becomes the default locale of the process: every date, number, calendar and date
// edit of the hub and of the receipt manager inside it speaks German whatever the system's locale.
void applyGermanLocale();

// Loads "qt_de.qm" from the folder into a translator owned by the application and installs it; when
// that fails the message "Translator konnte nicht geladen werden" is shown and false answered.
bool installQtTranslator(QCoreApplication* application, const QString& translationsFolder);

// Message boxes as Qt dialogs once an application object exists (on stderr before, and on
// platforms without a screen), and modifier keys from the window system.
void installPlatformHandlers();

// Makes the PDF image plug-in loadable: the program folder and its "plugins" folder are searched.
void addPluginFolders(const QString& programDirectory);

// The whole program: answers the event loop's result, or 0 when start-up ends early.
int run(int& argc, char** argv);

} // namespace FinoraCenterStartup
