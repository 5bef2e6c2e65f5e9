#pragma once

#include <QWidget>

class BelegManager;
class HoverButton;
class QLabel;
class QLineEdit;

// The start page of the receipt manager: title, search field, the buttons for one new receipt,
// several new receipts and all receipts (with a count badge), the link caption and help while the
// receipt manager edits the links of one reference, and a hint while another receipt manager runs.
class BMMainWindowStartscreen : public QWidget
{
    Q_OBJECT

public:
    explicit BMMainWindowStartscreen(QWidget* parent = nullptr);
    ~BMMainWindowStartscreen() override;

    void setBelegManager(BelegManager* manager);
    void loadStyleSheet();
    // Empties the search, shows the hint while another receipt manager runs and counts all receipts.
    void refresh();

Q_SIGNALS:
    void signal_neuenBelegAnlegen();
    void signal_neueBelegeAnlegen();
    void signal_alleBelegeAnzeigen();
    void startSearch(QString searchTerm);

public Q_SLOTS:
    void referenceLinkTargetChanged();
    void referenceLinkTargetModified();
    void showLinkHelp();
    void searchTriggered();
    void updateDocumentCount(int docCount);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setupUi();

    BelegManager* m_belegManager = nullptr;
    QLabel* m_linkCaption = nullptr;
    QLabel* m_helpLabel = nullptr;
    HoverButton* m_helpButton = nullptr;
    QLineEdit* m_search = nullptr;
    HoverButton* m_newButton = nullptr;
    HoverButton* m_newMoreButton = nullptr;
    HoverButton* m_allButton = nullptr;
    QLabel* m_hint = nullptr;
};
