/*
 * Marks functions for export inside the library, for import elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(INKWELL_LIBRARY)
#define INKWELL_EXPORT Q_DECL_EXPORT
#else
#define INKWELL_EXPORT Q_DECL_IMPORT
#endif
