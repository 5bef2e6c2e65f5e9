/*
 * Builds the footer bar for linking receipts and keeps its count, text, buttons and height in step
 * with the BelegManager. The constructor creates the widgets; setBelegManager must follow, since
 * until then both referenceLinkTarget slots return at once. A changed target stores the linked
 * receipts in m_savedLinks and then refreshes the display, while a modified target only refreshes
 * it and compares the current links with that stored list. Clicks leave as signals, and nothing is
 * applied or undone here.
 */
#include "bmmainwindowfooter.h"

#include "belegmanager.h"
#include "bmstyle.h"
#include "dcdocument.h"
#include "hoverbutton.h"
#include "metricmanager.h"
#include "stylesheetmanager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

BMMainWindowFooter::BMMainWindowFooter(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MainWindowFooter"));
    setWindowTitle(QStringLiteral("Form"));
    resize(876, 40);
    setMinimumSize(0, 40);
    setMaximumSize(16777215, 40);
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    // The labels and buttons sit in this inner widget, so hiding it empties the bar while the
    // footer itself stays as a thin strip.
    m_container = new QWidget(this);
    m_container->setObjectName(QStringLiteral("manageLinksContainer"));
    m_container->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    outer->addWidget(m_container);
    auto* row = new QHBoxLayout(m_container);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(6);
    row->setContentsMargins(4, 4, 4, 4);
    row->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_count = new QLabel(QStringLiteral("0"), m_container);
    m_count->setObjectName(QStringLiteral("label_belegeCount"));
    m_text = new QLabel(QStringLiteral("Belege mit \"platzhalter\" verknüpfen"), m_container);
    m_text->setObjectName(QStringLiteral("label_belegeText"));
    row->addWidget(m_count);
    row->addWidget(m_text);
    row->addItem(new QSpacerItem(121, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_cancel = new HoverButton(QStringLiteral("Abbrechen"), m_container);
    m_cancel->setObjectName(QStringLiteral("btn_cancel"));
    m_cancel->setMinimumWidth(100);
    m_apply = new HoverButton(QStringLiteral("Übernehmen"), m_container);
    m_apply->setObjectName(QStringLiteral("btn_apply"));
    m_apply->setMinimumWidth(100);
    row->addWidget(m_cancel);
    row->addWidget(m_apply);
}

BMMainWindowFooter::~BMMainWindowFooter() = default;

// Keeps the pointer without taking ownership. Call it once, because a second call would repeat the
// connections and one click would then emit applyClicked twice.
void BMMainWindowFooter::setBelegManager(BelegManager* manager)
{
    m_belegManager = manager;
    connect(manager, &BelegManager::referenceLinkTargetChanged, this, &BMMainWindowFooter::referenceLinkTargetChanged);
    connect(
        manager, &BelegManager::referenceLinkTargetModified, this, &BMMainWindowFooter::referenceLinkTargetModified);
    BMStyle::styleButton(m_apply, BMStyle::ButtonDialog, QString());
    BMStyle::styleButton(m_cancel, BMStyle::ButtonDialog, QString());
    connect(m_apply, &QAbstractButton::clicked, this, &BMMainWindowFooter::applyClicked);
    connect(m_cancel, &QAbstractButton::clicked, this, &BMMainWindowFooter::cancelClicked);
    // Brings the bar to the manager's present state, as a target set before the connections were
    // made sends no further signal.
    referenceLinkTargetChanged();
}

void BMMainWindowFooter::loadStyleSheet()
{
    setStyleSheet(StylesheetManager::instance()->stylesheet(QStringLiteral("BMMainWindowFooter.css")));
}

// Needs a manager and a target with a document, which both callers check first.
DcLinkTargetList BMMainWindowFooter::linkedReceipts() const
{
    const DcLinkTarget target = m_belegManager->referenceTarget();
    return target.document()->linkTargets(target.info(), { DcDocument::DocTypeBeleg });
}

// Without a target document the earlier snapshot stays in place.
void BMMainWindowFooter::rememberLinkedReceipts()
{
    if (m_belegManager && m_belegManager->referenceTarget().document())
        m_savedLinks = linkedReceipts();
}

void BMMainWindowFooter::referenceLinkTargetChanged()
{
    if (!m_belegManager)
        return;
    // The snapshot comes before the refresh, so the comparison finds equal lists and a newly set
    // target starts with m_apply disabled.
    rememberLinkedReceipts();
    referenceLinkTargetModified();
    MetricManager* metrics = MetricManager::instance();
    const bool linking = m_belegManager->isLinking();
    m_container->setVisible(linking);
    // Equal minimum and maximum fix the height: scaled 40 while linking, scaled 11 otherwise.
    const int height = metrics->scale(linking ? 40 : 11);
    setMinimumHeight(height);
    setMaximumHeight(height);
}

void BMMainWindowFooter::referenceLinkTargetModified()
{
    if (!m_belegManager)
        return;
    const DcLinkTarget target = m_belegManager->referenceTarget();
    if (target.document()) {
        const DcLinkTargetList current = linkedReceipts();
        const int count = int(current.size());
        // A count of 1 takes the singular; 0 and 3 both give the plural.
        const QString text
            = count == 1 ? QStringLiteral("Beleg mit \"%1\" verknüpft") : QStringLiteral("Belege mit \"%1\" verknüpft");
        setLinkCount(count, text.arg(target.displayInfo()));
        // Compares the lists and not just their sizes, so exchanging one receipt for another also
        // enables the button.
        m_apply->setEnabled(!(current == m_savedLinks));
    } else {
        setLinkCount(0, QStringLiteral("Belege verknüpft"));
    }
}

void BMMainWindowFooter::setLinkCount(int count, const QString& text)
{
    m_count->setText(QString::number(count));
    m_text->setText(text);
}
