#pragma once

#include "pagewrightglobal.h"

#include <QPrinter>

#include <cstdint>

// The printer device records of the Windows print engine, reduced to the fields these helpers
// read; the driver's private bytes follow the fixed part (156 bytes narrow, 220 bytes wide).
struct DEVMODEA
{
    uint32_t dmFields = 0;
    int16_t dmOrientation = 0;
    int16_t dmDuplex = 0;
    uint32_t dmNup = 0;
    uint16_t dmDriverExtra = 0;
    unsigned char reserved[142] = {};
};
static_assert(sizeof(DEVMODEA) == 156);

struct DEVMODEW
{
    uint32_t dmFields = 0;
    int16_t dmOrientation = 0;
    int16_t dmDuplex = 0;
    uint32_t dmNup = 0;
    uint16_t dmDriverExtra = 0;
    unsigned char reserved[206] = {};
};
static_assert(sizeof(DEVMODEW) == 220);

using HDC = void*;

// Duplex and N-up fields of the printer's device mode, the device mode itself, its driver bytes
// and the device context. They exist only on the Windows print engine; on every other engine
// (PDF output, CUPS) they answer the neutral value: no duplex, N-up 1, no device mode, nothing set.
PAGEWRIGHT_EXPORT QPrinter::DuplexMode qiv_getDuplex(QPrinter& printer);
PAGEWRIGHT_EXPORT void qiv_setDuplex(QPrinter& printer, QPrinter::DuplexMode mode);
PAGEWRIGHT_EXPORT unsigned long qiv_getNup(QPrinter& printer);
PAGEWRIGHT_EXPORT void qiv_setNup(QPrinter& printer, unsigned long value);
PAGEWRIGHT_EXPORT DEVMODEW* qiv_win_getDevModeW(QPrinter& printer);
PAGEWRIGHT_EXPORT void qiv_win_setDriverExtraData(QPrinter& printer, const DEVMODEA* source);
PAGEWRIGHT_EXPORT HDC qiv_win_set_printer_dc(QPrinter& printer, HDC dc);

namespace PeQt {

// Aborts the printer's job.
void abortPrinter(QPrinter* printer);

// Whether the printer prints on both sides: the Windows print engine keeps the setting in its
// device mode, every other engine (CUPS, PDF output) in the printer's own duplex mode.
QPrinter::DuplexMode printerDuplex(QPrinter& printer);

// The device-mode rules on a device mode and the engine's flag word that a print engine hands out.
namespace DeviceMode {
constexpr uint32_t duplexField = 0x1000;
constexpr uint32_t nupField = 0x40;
constexpr uint32_t flagModeChanged = 2;

QPrinter::DuplexMode duplex(const DEVMODEW* mode);
// False when the mode has no duplex field (nothing written, no flag set).
bool setDuplex(DEVMODEW* mode, QPrinter::DuplexMode duplex, uint32_t& flags);
unsigned long nup(const DEVMODEW* mode);
bool setNup(DEVMODEW* mode, unsigned long value, uint32_t& flags);
// Copies the driver bytes behind source to behind target when both carry the same count.
bool copyDriverExtra(DEVMODEW* target, const DEVMODEA* source);
} // namespace DeviceMode

} // namespace PeQt
