#pragma once

#include "cprocess.h"

#include <QString>
#include <QStringList>

// The first running process whose executable has the given file name (letter case aside); when
// the text holds a directory, only a process started from exactly that path (letter case aside)
// counts. The executable is taken from the process's executable link, else from the first word of
// its command line (never from the 15-character short name). 0 when none runs.
ProcessHandle findRunningProcess(const QString& executable);

// Replaces the list by the executable names of all running processes, in the order of their
// process ids; false, and the list unchanged, when the processes cannot be listed.
bool listRunningProcesses(QStringList& names);
