#pragma once

#include <QDialog>

class QIVFolioWidget;

// A plain path-entry dialog: Ok accepts, Cancel rejects; the caller reads path().
class QIVFolio : public QDialog
{
    Q_OBJECT

public:
    QIVFolio();

    QString path() const;

private:
    QIVFolioWidget* m_widget;
};
