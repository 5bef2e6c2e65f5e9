#pragma once

#include "detailpage.h"

// The detail page for an empty selection: "Kein Beleg ausgewählt".
class DetailPageNoSelection : public DetailPage
{
    Q_OBJECT

public:
    DetailPageNoSelection(QWidget* parent, BelegManager* manager);
    ~DetailPageNoSelection() override;

    void loadStyleSheet() override;
    void setDocuments(const QList<DcDocument*>& documents) override;
    void detachDocuments() override { }
    bool refreshPage() override { return true; }
    bool saveIfModified() override { return true; }
};
