/*
 * Reads and writes duplex, N-up and driver bytes in a printer's device mode. The global functions
 * fetch the mode and the flag word through the two lookups at the top and hand them to the rules
 * in DeviceMode, which work on plain records and need no printer. Both lookups answer null here,
 * so the getters give DuplexNone and 1, and the setters write nothing.
 */
#include "printerhelpers.h"

#include <cstring>

namespace {

// The device mode of the printer's engine: Qt on this platform attaches no engine that has one,
// so every printer answers null and the helpers keep their neutral answers.
DEVMODEW* deviceModeOf(QPrinter&)
{
    return nullptr;
}

uint32_t* flagWordOf(QPrinter&)
{
    return nullptr;
}

} // namespace

QPrinter::DuplexMode qiv_getDuplex(QPrinter& printer)
{
    return PeQt::DeviceMode::duplex(deviceModeOf(printer));
}

void qiv_setDuplex(QPrinter& printer, QPrinter::DuplexMode mode)
{
    uint32_t* flags = flagWordOf(printer);
    if (flags)
        PeQt::DeviceMode::setDuplex(deviceModeOf(printer), mode, *flags);
}

unsigned long qiv_getNup(QPrinter& printer)
{
    return PeQt::DeviceMode::nup(deviceModeOf(printer));
}

void qiv_setNup(QPrinter& printer, unsigned long value)
{
    uint32_t* flags = flagWordOf(printer);
    if (flags)
        PeQt::DeviceMode::setNup(deviceModeOf(printer), value, *flags);
}

DEVMODEW* qiv_win_getDevModeW(QPrinter& printer)
{
    return deviceModeOf(printer);
}

void qiv_win_setDriverExtraData(QPrinter& printer, const DEVMODEA* source)
{
    PeQt::DeviceMode::copyDriverExtra(qiv_win_getDevModeW(printer), source);
}

HDC qiv_win_set_printer_dc(QPrinter&, HDC)
{
    return nullptr;
}

namespace PeQt {

QPrinter::DuplexMode printerDuplex(QPrinter& printer)
{
    // Without a device mode the printer's own setting decides; qiv_getDuplex would answer
    // DuplexNone even for a printer set to long side.
    if (qiv_win_getDevModeW(printer))
        return qiv_getDuplex(printer);
    return printer.duplex();
}

void abortPrinter(QPrinter* printer)
{
    if (printer)
        printer->abort();
}

namespace DeviceMode {

QPrinter::DuplexMode duplex(const DEVMODEW* mode)
{
    // dmDuplex counts only when its bit is set in dmFields: with dmFields 0x40 the answer is
    // DuplexNone even if dmDuplex is 2.
    if (!mode || !(mode->dmFields & duplexField))
        return QPrinter::DuplexNone;
    if (mode->dmDuplex == 2)
        return QPrinter::DuplexLongSide;
    if (mode->dmDuplex == 3)
        return QPrinter::DuplexShortSide;
    return QPrinter::DuplexNone;
}

bool setDuplex(DEVMODEW* mode, QPrinter::DuplexMode duplex, uint32_t& flags)
{
    if (!mode || !(mode->dmFields & duplexField))
        return false;
    switch (duplex) {
    case QPrinter::DuplexNone:
        mode->dmDuplex = 1;
        break;
    case QPrinter::DuplexAuto:
        // Auto is settled here by orientation: dmOrientation 2 gives 1 (one-sided), any other
        // value gives 2 (long side), so duplex() never reads Auto back.
        mode->dmDuplex = mode->dmOrientation == 2 ? 1 : 2;
        break;
    case QPrinter::DuplexLongSide:
        mode->dmDuplex = 2;
        break;
    case QPrinter::DuplexShortSide:
        mode->dmDuplex = 3;
        break;
    }
    // Or-ed in to keep the word's other bits: 1 becomes 3.
    flags |= flagModeChanged;
    return true;
}

unsigned long nup(const DEVMODEW* mode)
{
    if (!mode || !(mode->dmFields & nupField))
        return 1;
    return mode->dmNup;
}

bool setNup(DEVMODEW* mode, unsigned long value, uint32_t& flags)
{
    if (!mode || !(mode->dmFields & nupField))
        return false;
    mode->dmNup = uint32_t(value);
    flags |= flagModeChanged;
    return true;
}

bool copyDriverExtra(DEVMODEW* target, const DEVMODEA* source)
{
    if (!target || !source || source->dmDriverExtra != target->dmDriverExtra)
        return false;
    // The driver bytes start at 156 in the source but at 220 in the target; both buffers must
    // reach dmDriverExtra bytes past their struct.
    std::memcpy(reinterpret_cast<unsigned char*>(target) + sizeof(DEVMODEW),
        reinterpret_cast<const unsigned char*>(source) + sizeof(DEVMODEA), source->dmDriverExtra);
    return true;
}

} // namespace DeviceMode

} // namespace PeQt
