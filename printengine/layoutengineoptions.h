#pragma once

#include "pagewrightglobal.h"

namespace PeQt {

// What one layout call needs besides the render units; built by the caller from its display options.
struct PAGEWRIGHT_EXPORT LayoutEngineOptions
{
    // 0: pictures are left out; any other value: pictures are drawn (2 is the preview's default;
    // the data manager tells 1 and 2 apart).
    enum ImageMode : int
    {
        NoImages = 0,
        Images = 1,
        PreviewImages = 2
    };

    LayoutEngineOptions(ImageMode imageMode, bool boldFontInForm, bool renderForPrinter, bool fillGridBox)
        : imageMode(imageMode)
        , boldFontInForm(boldFontInForm)
        , renderForPrinter(renderForPrinter)
        , fillGridBox(fillGridBox)
    { }

    bool operator==(const LayoutEngineOptions& other) const = default;

    ImageMode imageMode;
    bool boldFontInForm;
    bool reserved = false;
    bool renderForPrinter;
    bool fillGridBox;
};

} // namespace PeQt
