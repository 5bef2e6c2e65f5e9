#pragma once

#include "dclinktargetlist.h"

#include <QWidget>

class BelegManager;
class HoverButton;
class QLabel;

// The bar at the bottom of the receipt manager. While receipts are linked to one reference it
// counts the receipts linked under it and offers "Abbrechen" and "Übernehmen"; "Übernehmen" is
// enabled only while the linked receipts differ from those linked when the reference was set.
class BMMainWindowFooter : public QWidget
{
    Q_OBJECT

public:
    explicit BMMainWindowFooter(QWidget* parent = nullptr);
    ~BMMainWindowFooter() override;

    void setBelegManager(BelegManager* manager);
    void loadStyleSheet();
    void rememberLinkedReceipts();
    void setLinkCount(int count, const QString& text);

Q_SIGNALS:
    void applyClicked();
    void cancelClicked();

public Q_SLOTS:
    void referenceLinkTargetChanged();
    void referenceLinkTargetModified();

private:
    DcLinkTargetList linkedReceipts() const;

    BelegManager* m_belegManager = nullptr;
    DcLinkTargetList m_savedLinks;
    QWidget* m_container = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_text = nullptr;
    HoverButton* m_cancel = nullptr;
    HoverButton* m_apply = nullptr;
};
