#pragma once

#include "detailpage.h"

class DcViewModelProxyLinkedToAll;
class QIVDateEdit;
class QListView;
class QPushButton;

// The detail page of several receipts: one receipt date for all of them, and the categories and
// persons that all of them carry, which can be added to all or removed from all.
class DetailPageMulti : public DetailPage
{
    Q_OBJECT

public:
    DetailPageMulti(QWidget* parent, BelegManager* manager);
    ~DetailPageMulti() override;

    void loadStyleSheet() override;
    void setDocuments(const QList<DcDocument*>& documents) override;
    void detachDocuments() override;
    bool refreshPage() override { return true; }
    bool saveIfModified() override;

    QList<DcDocument*> documents() const { return m_documents; }

public Q_SLOTS:
    void saveFields();
    void slot_kategorienModelChanged();
    void slot_personenModelChanged();
    void slot_chooseKategorien();
    void slot_choosePersonen();

protected:
    QIVDateEdit* dateField() const override { return m_date; }

private:
    void setupUi();
    void choose(bool categories);

    QList<DcDocument*> m_documents;
    DcViewModelProxyLinkedToAll* m_kategorienProxy = nullptr;
    DcViewModelProxyLinkedToAll* m_personenProxy = nullptr;
    QIVDateEdit* m_date = nullptr;
    QPushButton* m_chooseKategorien = nullptr;
    QPushButton* m_choosePersonen = nullptr;
    QListView* m_kategorien = nullptr;
    QListView* m_personen = nullptr;
};
