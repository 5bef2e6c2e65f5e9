#pragma once

#include "bmdialog.h"

#include <QList>

class BelegManager;
class DcDocViewModel;
class DcDocument;
class HoverButton;
class QFrame;
class QLineEdit;
class QModelIndex;
class QTableView;
class TableProxyRowSelectionCheckbox;

// Lets the user tick the categories or persons that receipts are to be linked with. The ticked rows
// are the table's selection; Save stays disabled until the first click. An optional button opens the
// settings pages of the list to manage its entries.
class SelectDocumentsDialog : public BMDialog
{
    Q_OBJECT

public:
    // The model and the documents are not owned; settingsPages empty means no management button.
    SelectDocumentsDialog(BelegManager* manager, DcDocViewModel* model, const QList<DcDocument*>& preselected,
        const QString& title, const QList<int>& settingsPages, QWidget* parent);
    ~SelectDocumentsDialog() override;

    // After an accepted run the documents of the ticked rows; otherwise the preselected ones.
    QList<DcDocument*> selectedDocuments() const { return m_documents; }

    QTableView* table() const { return m_table; }
    HoverButton* saveButton() const { return m_saveButton; }
    HoverButton* cancelButton() const { return m_cancelButton; }
    HoverButton* editButton() const { return m_editButton; }
    QFrame* editLine() const { return m_editLine; }

public Q_SLOTS:
    void accept() override;
    void reject() override;
    void edit();

private Q_SLOTS:
    void tableItemActivated(const QModelIndex& index);

private:
    void buildForm();
    void fitTableToNames();

    BelegManager* m_manager = nullptr;
    QList<DcDocument*> m_documents;
    QList<int> m_settingsPages;
    QLineEdit* m_filterField = nullptr;
    QFrame* m_filterLine = nullptr;
    QTableView* m_table = nullptr;
    QFrame* m_editLine = nullptr;
    HoverButton* m_editButton = nullptr;
    HoverButton* m_cancelButton = nullptr;
    HoverButton* m_saveButton = nullptr;
    TableProxyRowSelectionCheckbox* m_proxy = nullptr;
};
