#pragma once

// The host's printer settings as the print dialogs read and change them. The host owns the object.
class PrinterSettingsInterface
{
public:
    // The kind of pages a print run is about; the print dialog keeps it as it gets it.
    enum ePageType
    {
        ePageTypeDefault = 0
    };

    virtual ~PrinterSettingsInterface() = default;

    // Whether the selected printer prints both sides.
    virtual bool isDuplexActive() = 0;
    // 1 means reverse page order.
    virtual int reverseOrder() = 0;
    virtual void setReverseOrder(bool reverse) = 0;
    // 0 no single confirmations, 1 each page, 2 each document.
    virtual int confirmationMode() = 0;
    virtual void setConfirmationMode(int mode) = 0;
    // 0 even pages, 1 odd pages, 2 all pages.
    virtual int pageParity() = 0;
    virtual void setPageParity(int parity) = 0;
};
