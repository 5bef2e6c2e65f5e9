#include "detailpage.h"

DetailPage::DetailPage(QWidget* parent, BelegManager* manager)
    : QWidget(parent)
    , m_belegManager(manager)
{ }

DetailPage::~DetailPage() = default;

void DetailPage::blockChildSignals(bool block)
{
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (QWidget* child : children)
        child->blockSignals(block);
}
