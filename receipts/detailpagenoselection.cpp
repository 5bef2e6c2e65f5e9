/*
 * Shows a fixed, centred notice and has nothing to save; the constructor builds all of its
 * content, and no state is kept between selections.
 */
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
    const auto [scroll, content] = addScrollContent(outer);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setObjectName(QStringLiteral("vLayout_contentLayout"));
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    // This stretch and the one after the label share the free height, which keeps the text
    // vertically centred.
    contentLayout->addStretch();
    auto* label = new QLabel(QStringLiteral("Kein Beleg ausgewählt"), content);
    label->setObjectName(QStringLiteral("label_infotext"));
    label->setAlignment(Qt::AlignCenter);
    contentLayout->addWidget(label);
    contentLayout->addStretch();
    // Handed over last, because QScrollArea needs the widget's layout to be in place by then.
    scroll->setWidget(content);
}

DetailPageNoSelection::~DetailPageNoSelection() = default;

void DetailPageNoSelection::loadStyleSheet()
{
    setStyleSheet(StylesheetManager::instance()->stylesheet(QStringLiteral("DetailPageNoSelection.css")));
}

void DetailPageNoSelection::setDocuments(const QList<DcDocument*>& /*documents*/)
{
    // The list is ignored: the caption is announced as empty whatever is passed in.
    Q_EMIT captionChanged(QString(), true);
}
