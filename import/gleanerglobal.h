/*
 * Marks symbols as exported while GLEANER_LIBRARY is defined, otherwise as imported.
 */
#pragma once

#include <QtGlobal>

#if defined(GLEANER_LIBRARY)
#define GLEANER_EXPORT Q_DECL_EXPORT
#else
#define GLEANER_EXPORT Q_DECL_IMPORT
#endif
