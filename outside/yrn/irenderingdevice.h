#pragma once

#include "printinterfacetypes.h"

#include <vector>

class PrintableFontItem;
class PrintableItem;

// What the print interface asks of the program while it lays out a description: sizes of pages,
// texts, fonts and pictures, and line breaks. Texts are NUL-terminated code page 1252 strings;
// a text that the layout passes may instead carry UTF-8 after a leading 0xBF byte, as item texts
// do. Character positions count the characters (UTF-16 units) of the text read from those bytes.
// The program owns the device.
class IRenderingDevice
{
public:
    enum RenderingMode
    {
        RenderScreen = 0,
        RenderPrinter = 1
    };
    enum E_ErrorType
    {
        ErrorWarning = 0,
        ErrorFatal = 1
    };
    // Options of splitText; the rendering device of the print engine does not read them.
    struct SplitBehaviour
    {
        bool first = false;
        bool second = false;
        bool third = false;
    };

    virtual double getFactor2Match10umResolution() const = 0;
    virtual double setScale(double scale) = 0;
    virtual PI_Point getPageSize(PI::PageOrientation orientation) const = 0;
    virtual PI_Point getTextSize(const char* text, PrintableFontItem* item, PI_Point& size) const = 0;
    virtual PI_Point computeTextLineBreaks(const char* text, PrintableFontItem* item, std::vector<PI_TextRange>& ranges)
        = 0;
    virtual void setRenderingMode(RenderingMode mode) = 0;
    // Fits the text into the item's box: splitLength is the number of bytes that fit, nextPosition
    // where the rest starts (0 when everything fits); answers the size of what fits.
    virtual PI_Point splitText(const char* text, PrintableFontItem* item, PI::E_BoxBreakBehav behaviour,
        int& splitLength, int& nextPosition, SplitBehaviour* options) const = 0;
    virtual int getFontHeight(PrintableFontItem* item) const = 0;
    virtual int getFontID(PrintableFontItem* item) const = 0;
    virtual const char* getDefaultProportionalFont(int& size) const = 0;
    virtual const char* getDefaultMonoSpaceFont(int& size) const = 0;
    virtual PI_Point getPictureSize(PrintableItem* item) const = 0;
    virtual bool getMinPixelSizeIn10um(double& x, double& y) const = 0;
    virtual void onBeginRendering() = 0;
    virtual void onEndRendering() = 0;
    virtual void onRuntimeError(const char* text, E_ErrorType type) const = 0;
    virtual void onOrientationChanged(PI::PageOrientation orientation) = 0;
    virtual int getRuntimeErrorCount() const = 0;
    virtual void setRuntimeErrorCount(int count) = 0;
    virtual ~IRenderingDevice() = default;
};
