/*
 * Marks classes as exported while building the library, imported otherwise.
 */
#pragma once

#include <QtGlobal>

#if defined(PROMOTION_LIBRARY)
#define PROMOTION_EXPORT Q_DECL_EXPORT
#else
#define PROMOTION_EXPORT Q_DECL_IMPORT
#endif
