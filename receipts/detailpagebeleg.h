#pragma once

#include "detailpage.h"

class DcDocBeleg;
class DcViewModelProxyLinked;
class QCheckBox;
class QComboBox;
class QIVDateEdit;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// The detail page of one receipt: date, number, amount, net flag, VAT rate and note, the amount
// computed from them, and the linked categories, persons and tax cases as chip lists. Every finished
// edit is written into the receipt at once; the commit follows when the page is left.
class DetailPageBeleg : public DetailPage
{
    Q_OBJECT

public:
    DetailPageBeleg(QWidget* parent, BelegManager* manager);
    ~DetailPageBeleg() override;

    void loadStyleSheet() override;
    void setDocuments(const QList<DcDocument*>& documents) override;
    void detachDocuments() override;
    bool refreshPage() override;
    bool saveIfModified() override;

    void setPreviewWidget(QWidget* preview);
    DcDocBeleg* receipt() const { return m_receipt; }

    // The VAT rate as the field shows it: empty for 0, whole rates without decimals, other rates
    // with as many decimals (at most two) as they need to read back as the same rate.
    static QString vatText(double rate);

public Q_SLOTS:
    void slot_nameChanged(const QString& name);
    void saveFields();
    void updateCalculatedAmount();
    void slot_kategorienModelChanged();
    void slot_personenModelChanged();
    void slot_linkedToModelChanged();
    void slot_chooseKategorien();
    void slot_choosePersonen();
    void slot_unlinkDocument(DcDocument* doc);

protected:
    QIVDateEdit* dateField() const override { return m_date; }

private:
    void setupUi();
    void choose(bool categories);
    void showVat(double rate);

    DcDocBeleg* m_receipt = nullptr;
    DcViewModelProxyLinked* m_kategorienProxy = nullptr;
    DcViewModelProxyLinked* m_personenProxy = nullptr;
    DcViewModelProxyLinked* m_linkedToProxy = nullptr;
    QVBoxLayout* m_assetLayout = nullptr;
    QWidget* m_preview = nullptr;
    double m_defaultVat = 19.0;
    bool m_defaultNetto = false;

    QIVDateEdit* m_date = nullptr;
    QLineEdit* m_number = nullptr;
    QLineEdit* m_amount = nullptr;
    QCheckBox* m_netto = nullptr;
    QLabel* m_calculatedLabel = nullptr;
    QComboBox* m_vat = nullptr;
    QLineEdit* m_calculated = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QPushButton* m_chooseKategorien = nullptr;
    QPushButton* m_choosePersonen = nullptr;
    QListView* m_kategorien = nullptr;
    QListView* m_personen = nullptr;
    QLabel* m_linkedToLabel = nullptr;
    QListView* m_linkedTo = nullptr;
    QWidget* m_assetPanel = nullptr;
};
