#include "detailpage.h"

#include <QFrame>
#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>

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

DetailPage::ScrollContent DetailPage::addScrollContent(QLayout* outer)
{
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame_detailMainFrame"));
    frame->setFrameShape(QFrame::NoFrame);
    outer->addWidget(frame);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setObjectName(QStringLiteral("verticalLayout_14"));
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    auto* scroll = new QScrollArea(frame);
    scroll->setObjectName(QStringLiteral("scrollArea_content"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    frameLayout->addWidget(scroll);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("widget_content"));
    return { scroll, content };
}
