#pragma once

#include <QWidget>

#include <memory>

class BelegManager;
class HoverButton;
class QMenu;

// The buttons above the receipt table: link, unlink, new receipt with its menu, edit, delete, print,
// export, and "Aktionen", which folds the last four away while receipts are linked to a reference.
class BMMainWindowToolbar : public QWidget
{
    Q_OBJECT

public:
    explicit BMMainWindowToolbar(QWidget* parent = nullptr);
    ~BMMainWindowToolbar() override;

    void setBelegManager(BelegManager* manager);
    void loadStyleSheet();
    void updateButtons();
    // The buttons that act on the selection are enabled while receipts are selected; "Bearbeiten"
    // only while the detail panel is closed too (it opens the panel for the selection).
    void setSelectionCount(int count);
    // Whether the detail panel is closed (the window passes the panel's signal_detailViewIsVisible).
    void setEditEnabled(bool enabled);
    QMenu* newMenu() const { return m_menu.get(); }

Q_SIGNALS:
    void belegLink();
    void belegUnlink();
    void belegNewOne();
    void belegNewOneAction();
    void belegNewMoreAction();
    void belegEdit();
    void belegDelete();
    void belegPrint();
    void belegExport();
    // Declared for the menu's second entry's button form; nothing emits it.
    void belegNewMore();

public Q_SLOTS:
    void referenceLinkTargetChanged();
    void toggleMore();

private:
    HoverButton* addButton(const QString& name, const QString& text);
    // The one writer of the enabled state of "Bearbeiten", from the two things it depends on.
    void updateEditButton();

    BelegManager* m_belegManager = nullptr;
    bool m_moreExpanded = false;
    bool m_anySelected = false;
    bool m_detailPanelClosed = true;
    std::unique_ptr<QMenu> m_menu;
    HoverButton* m_link = nullptr;
    HoverButton* m_unlink = nullptr;
    HoverButton* m_new = nullptr;
    HoverButton* m_newPopup = nullptr;
    HoverButton* m_edit = nullptr;
    HoverButton* m_delete = nullptr;
    HoverButton* m_print = nullptr;
    HoverButton* m_export = nullptr;
    HoverButton* m_more = nullptr;
};
