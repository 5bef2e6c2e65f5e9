/*
 * Exports marked classes while the library itself builds, imports them elsewhere.
 */
#pragma once

#include <QtGlobal>

#if defined(PAGEWRIGHT_LIBRARY)
#define PAGEWRIGHT_EXPORT Q_DECL_EXPORT
#else
#define PAGEWRIGHT_EXPORT Q_DECL_IMPORT
#endif
