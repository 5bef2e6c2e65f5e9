#pragma once

#include "printersettingsinterface.h"
#include "transparentbitmap.h"

#include <QDialog>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPrinter;
class QSpinBox;

// The print dialog with the manual duplex choice (odd, even or all pages) and the confirmation choice
// (none, each page, each document), which it hands to the printer settings on OK.
class PrinterDlg : public QDialog
{
    Q_OBJECT

public:
    // Copies, page range and the printer come from printer when given.
    PrinterDlg(QWidget* owner, PrinterSettingsInterface* settings, PrinterSettingsInterface::ePageType pageType,
        const QString& title, QPrinter* printer = nullptr);

    PrinterSettingsInterface::ePageType pageType() const { return m_pageType; }
    // Radio indexes: parity 0 odd, 1 even, 2 all; confirmation 0 none, 1 each page, 2 each document;
    // print range 0 all, 1 pages.
    int parityChoice() const { return m_parityChoice; }
    int confirmationChoice() const { return m_confirmationChoice; }
    bool reverseOrder() const { return m_reverseOrder; }
    int copies() const { return m_copies; }
    int fromPage() const { return m_fromPage; }
    int toPage() const { return m_toPage; }
    int printRangeChoice() const { return m_printRangeChoice; }

    // Sets the parity choice from the printer settings and enables the radios or the duplex note.
    void updateDuplexControls();
    void accept() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildControls();
    void showPrinterDetails();
    void onPropertiesClicked();
    void writeControls();
    void readControls();

    PrinterSettingsInterface* m_settings;
    PrinterSettingsInterface::ePageType m_pageType;
    QPrinter* m_printer;
    TransparentBitmap m_bitmap;

    int m_parityChoice = 0;
    int m_confirmationChoice = 0;
    bool m_reverseOrder = false;
    int m_copies = 1;
    int m_fromPage = 1;
    int m_toPage = 1;
    int m_printRangeChoice = 0;

    QLabel* m_picture = nullptr;
    QLabel* m_duplexNote = nullptr;
    QComboBox* m_printerList = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_type = nullptr;
    QLabel* m_location = nullptr;
    QLabel* m_comment = nullptr;
    QButtonGroup* m_parityGroup = nullptr;
    QButtonGroup* m_confirmationGroup = nullptr;
    QButtonGroup* m_rangeGroup = nullptr;
    QCheckBox* m_reverseOrderBox = nullptr;
    QSpinBox* m_copiesBox = nullptr;
    QSpinBox* m_fromBox = nullptr;
    QSpinBox* m_toBox = nullptr;
};
