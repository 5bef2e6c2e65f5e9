#pragma once

#include <QtGlobal>

// Marks the classes that the library exports; everything else stays hidden.
#if defined(RELAY_LIBRARY)
#define RELAY_EXPORT Q_DECL_EXPORT
#else
#define RELAY_EXPORT Q_DECL_IMPORT
#endif
