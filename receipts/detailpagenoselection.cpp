#include "detailpagenoselection.h"

#include "stylesheetmanager.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

DetailPageNoSelection::DetailPageNoSelection(QWidget* parent, BelegManager* manager)
    : DetailPage(parent, manager)
{
    setObjectName(QStringLiteral("DetailPageNoSelection"));
    resize(398, 551);
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_3"));
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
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
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    frameLayout->addWidget(scroll);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("widget_content"));
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setObjectName(QStringLiteral("vLayout_contentLayout"));
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    contentLayout->addStretch();
    auto* label = new QLabel(QStringLiteral("Kein Beleg ausgewählt"), content);
    label->setObjectName(QStringLiteral("label_infotext"));
    label->setAlignment(Qt::AlignCenter);
    contentLayout->addWidget(label);
    contentLayout->addStretch();
    scroll->setWidget(content);
}

DetailPageNoSelection::~DetailPageNoSelection() = default;

void DetailPageNoSelection::loadStyleSheet()
{
    setStyleSheet(StylesheetManager::instance()->stylesheet(QStringLiteral("DetailPageNoSelection.css")));
}

void DetailPageNoSelection::setDocuments(const QList<DcDocument*>& /*documents*/)
{
    Q_EMIT captionChanged(QString(), true);
}
