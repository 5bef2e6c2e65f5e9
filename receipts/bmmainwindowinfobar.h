#pragma once

#include <QTimer>
#include <QWidget>

class BelegManager;
class HoverButton;
class QAction;
class QLabel;
class QLineEdit;

// The strip above the receipt table: home button, the receipt count after "MEINE BELEGE", the
// search field with its delayed search, help and settings buttons.
class BMMainWindowInfobar : public QWidget
{
    Q_OBJECT

public:
    explicit BMMainWindowInfobar(QWidget* parent = nullptr);
    ~BMMainWindowInfobar() override;

    void setBelegManager(BelegManager* manager);
    void loadStyleSheet();
    // The single-shot delay between the user's last edit and the search.
    void setSearchDelay(int milliseconds);
    void setDocumentCount(int selected, int total);
    bool isSearchActive() const { return m_searchActive; }
    QAction* searchAction() const { return m_searchAction; }

Q_SIGNALS:
    void showStartscreen();
    void searchFilterTriggered(QString searchTerm);
    void help();
    void settings();

public Q_SLOTS:
    void referenceLinkTargetChanged();
    void slot_filterSearchTermChanged(const QString& searchTerm);

private Q_SLOTS:
    void slot_search();
    void slot_searchTermEdited(const QString& searchTerm);

private:
    void setupUi();
    void showSearchIcon(bool cancel);

    QTimer m_searchTimer;
    BelegManager* m_belegManager = nullptr;
    QAction* m_searchAction = nullptr;
    bool m_searchActive = false;
    HoverButton* m_home = nullptr;
    HoverButton* m_help = nullptr;
    HoverButton* m_settings = nullptr;
    QLabel* m_info1 = nullptr;
    QLabel* m_info2 = nullptr;
    QLabel* m_info3 = nullptr;
    QLineEdit* m_search = nullptr;
};
