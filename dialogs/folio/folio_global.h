/*
 * Switches FOLIO_EXPORT to export while the library builds, otherwise to import.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(FOLIO_LIBRARY)
#define FOLIO_EXPORT Q_DECL_EXPORT
#else
#define FOLIO_EXPORT Q_DECL_IMPORT
#endif
