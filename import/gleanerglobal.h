#pragma once

#include <QtGlobal>

#if defined(GLEANER_LIBRARY)
#define GLEANER_EXPORT Q_DECL_EXPORT
#else
#define GLEANER_EXPORT Q_DECL_IMPORT
#endif

// The readers' inner classes, exported only in builds with tests.
#if defined(GLEANER_EXPORT_INTERNALS)
#define GLEANER_TESTABLE GLEANER_EXPORT
#else
#define GLEANER_TESTABLE
#endif
