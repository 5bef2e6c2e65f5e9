/*
 * Builds the start page with its search field, three large buttons, linking help and a hint, and
 * paints the receipt count into the icon of m_allButton. The constructor only lays the widgets
 * out; setBelegManager then styles and connects them. From there two paths update the page: target
 * signals from the manager set the linking caption and its visibility, and each show event runs
 * refresh, which empties the search field and redraws the count. A search leaves as startSearch
 * with the typed text.
 */
#include "bmmainwindowstartscreen.h"

#include "applicationcolorscheme.h"
#include "belegmanager.h"
#include "bmstyle.h"
#include "dcdocviewmodel.h"
#include "hoverbutton.h"
#include "infobelegverknuepfen.h"
#include "metricmanager.h"
#include "pixmapmanager.h"
#include "stylesheetmanager.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QSpacerItem>
#include <QVBoxLayout>

BMMainWindowStartscreen::BMMainWindowStartscreen(QWidget* parent)
    : QWidget(parent)
{
    setupUi();
}

BMMainWindowStartscreen::~BMMainWindowStartscreen() = default;

void BMMainWindowStartscreen::setupUi()
{
    setObjectName(QStringLiteral("MainWindowStartscreen"));
    setWindowTitle(QStringLiteral("Form"));
    resize(871, 632);
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_3"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("pageFrame"));
    frame->setFrameShape(QFrame::NoFrame);
    frame->setFrameShadow(QFrame::Sunken);
    outer->addWidget(frame);

    auto* page = new QVBoxLayout(frame);
    page->setObjectName(QStringLiteral("verticalLayout_4"));
    page->setSpacing(0);
    page->setContentsMargins(0, 0, 0, 0);
    page->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));

    auto* title = new QHBoxLayout;
    title->setObjectName(QStringLiteral("hLayout_title"));
    title->setSpacing(0);
    title->addItem(new QSpacerItem(40, 10, QSizePolicy::Fixed, QSizePolicy::Minimum));
    auto* titleBeleg = new QLabel(QStringLiteral("Beleg"), frame);
    titleBeleg->setObjectName(QStringLiteral("label_titleBeleg"));
    auto* titleManager = new QLabel(QStringLiteral("Manager"), frame);
    titleManager->setObjectName(QStringLiteral("label_titleManager"));
    title->addWidget(titleBeleg);
    title->addWidget(titleManager);
    title->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    page->addLayout(title);

    auto* center = new QHBoxLayout;
    center->setObjectName(QStringLiteral("hLayout_centerMain"));
    center->setSpacing(0);
    center->addItem(new QSpacerItem(200, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* block = new QVBoxLayout;
    block->setObjectName(QStringLiteral("vLayout_mainBlock"));
    center->addLayout(block);
    center->addItem(new QSpacerItem(200, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // The two outer spacers share the spare width equally while the block, item 1, keeps its
    // preferred width, so it stays centred.
    center->setStretch(0, 1);
    center->setStretch(2, 1);

    // Groups the linking texts. referenceLinkTargetChanged hides the three widgets inside but not
    // this one, whose spacers go on holding some room above the search field.
    auto* linkInfos = new QWidget(frame);
    linkInfos->setObjectName(QStringLiteral("widget_linkInfos"));
    auto* linkLayout = new QVBoxLayout(linkInfos);
    linkLayout->setObjectName(QStringLiteral("verticalLayout"));
    linkLayout->setSpacing(8);
    linkLayout->setContentsMargins(0, 0, 0, 0);
    linkLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));
    m_linkCaption = new QLabel(QStringLiteral("Beleg verknüpfen"), linkInfos);
    m_linkCaption->setObjectName(QStringLiteral("label_belegVerknuepfen"));
    m_linkCaption->setAlignment(Qt::AlignCenter);
    linkLayout->addWidget(m_linkCaption);
    auto* info = new QHBoxLayout;
    info->setObjectName(QStringLiteral("hLayout_info"));
    info->setSpacing(0);
    info->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_helpLabel = new QLabel(QStringLiteral("Wie verknüpfe ich einen Beleg?"), linkInfos);
    m_helpLabel->setObjectName(QStringLiteral("label_help"));
    info->addWidget(m_helpLabel);
    info->addItem(new QSpacerItem(10, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_helpButton = new HoverButton(linkInfos);
    m_helpButton->setObjectName(QStringLiteral("btn_help"));
    m_helpButton->setToolTip(QStringLiteral("Für Info klicken Sie hier"));
    info->addWidget(m_helpButton);
    info->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Items 0 and 4 are the outer spacers, so label and button stay together in the middle.
    // Inserting an item before either of them shifts these indexes.
    info->setStretch(0, 1);
    info->setStretch(4, 1);
    linkLayout->addLayout(info);
    linkLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
    block->addWidget(linkInfos);

    m_search = new QLineEdit(frame);
    m_search->setObjectName(QStringLiteral("lineEdit_suche"));
    m_search->setPlaceholderText(QStringLiteral("Suchbegriff eingeben ..."));
    block->addWidget(m_search);
    block->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));

    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("hLayout_buttons"));
    buttons->setSpacing(0);
    m_newButton = new HoverButton(QStringLiteral("Neuen Beleg\nanlegen"), frame);
    m_newButton->setObjectName(QStringLiteral("btn_neuenBelegAnlegen"));
    auto* separator = new QWidget(frame);
    separator->setObjectName(QStringLiteral("widget_trennerButtons"));
    m_newMoreButton = new HoverButton(QStringLiteral("Mehrere Belege\nanlegen"), frame);
    m_newMoreButton->setObjectName(QStringLiteral("btn_mehrereBelegeAnlegen"));
    m_allButton = new HoverButton(QStringLiteral("Alle Belege\nanzeigen"), frame);
    m_allButton->setObjectName(QStringLiteral("btn_alleBelegeAnzeigen"));
    // The stretch factors 1, 1 and 2 give m_allButton about as much width as the other two buttons
    // together: 400 pixels to share would split into 100, 100 and 200, size hints permitting.
    buttons->addWidget(m_newButton, 1);
    buttons->addWidget(separator);
    buttons->addWidget(m_newMoreButton, 1);
    buttons->addItem(new QSpacerItem(5, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    buttons->addWidget(m_allButton, 2);
    block->addLayout(buttons);
    page->addLayout(center);

    page->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_hint = new QLabel(frame);
    m_hint->setObjectName(QStringLiteral("m_labelHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    page->addWidget(m_hint);
    page->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* filterWidget = new QWidget(frame);
    filterWidget->setObjectName(QStringLiteral("widget_filterWidget"));
    filterWidget->setMinimumHeight(30);
    page->addWidget(filterWidget);
    // Item 3 is the expanding spacer above the hint. As the only item here with a stretch factor
    // it takes the spare height and moves the hint down. Adding a row above it would shift the
    // index.
    page->setStretch(3, 1);
}

// Keeps the pointer without taking ownership. Call it once, since a second call would add another
// search action and make one press of Return emit startSearch twice.
void BMMainWindowStartscreen::setBelegManager(BelegManager* manager)
{
    BMStyle::styleButton(m_newButton, BMStyle::ButtonStartScreen, QStringLiteral("start_new_doc"));
    BMStyle::styleButton(m_newMoreButton, BMStyle::ButtonStartScreen, QStringLiteral("start_new_docs"));
    BMStyle::styleButton(m_allButton, BMStyle::ButtonStartScreenFlat, QStringLiteral("start_all_docs"));
    BMStyle::styleButton(m_helpButton, BMStyle::ButtonTransparent, QStringLiteral("start_info"));
    // QLabel detects the tags and renders the text as rich text. Whether the hint is visible is
    // decided in refresh.
    m_hint->setText(
        QStringLiteral("<h3>HINWEIS: Es ist bereits an anderer BelegManager geöffnet</h3>Das <i>kann</i> zu "
                       "Aktualisierungsproblemen führen, wenn Sie in beiden BelegManagern Änderungen vornehmen.<br>Wir "
                       "empfehlen immer nur mit einem offenen BelegManager Fenster zu arbeiten."));
    m_belegManager = manager;
    connect(
        manager, &BelegManager::referenceLinkTargetChanged, this, &BMMainWindowStartscreen::referenceLinkTargetChanged);
    connect(manager, &BelegManager::referenceLinkTargetModified, this,
        &BMMainWindowStartscreen::referenceLinkTargetModified);
    connect(m_newButton, &QAbstractButton::clicked, this, &BMMainWindowStartscreen::signal_neuenBelegAnlegen);
    connect(m_newMoreButton, &QAbstractButton::clicked, this, &BMMainWindowStartscreen::signal_neueBelegeAnlegen);
    connect(m_allButton, &QAbstractButton::clicked, this, &BMMainWindowStartscreen::signal_alleBelegeAnzeigen);
    connect(m_helpButton, &QAbstractButton::clicked, this, &BMMainWindowStartscreen::showLinkHelp);
    // Both the pixmap manager and the pixmap may be null. The action is then added without an
    // icon, and Return still starts the search.
    const QPixmap* searchPixmap = PixmapManager::instance(1)
        ? PixmapManager::instance(1)->pixmap(QStringLiteral("start_search"), false)
        : nullptr;
    QAction* action = m_search->addAction(searchPixmap ? QIcon(*searchPixmap) : QIcon(), QLineEdit::TrailingPosition);
    connect(action, &QAction::triggered, this, &BMMainWindowStartscreen::searchTriggered);
    connect(m_search, &QLineEdit::returnPressed, this, &BMMainWindowStartscreen::searchTriggered);
    // Sets caption and visibility for the target the manager already has, without waiting for its
    // next signal.
    referenceLinkTargetChanged();
}

void BMMainWindowStartscreen::loadStyleSheet()
{
    setStyleSheet(StylesheetManager::instance()->stylesheet(QStringLiteral("BMMainWindowStartscreen.css")));
}

// Does nothing without a manager, because the page can be shown before setBelegManager has run.
void BMMainWindowStartscreen::refresh()
{
    if (!m_belegManager)
        return;
    m_search->clear();
    m_hint->setVisible(m_belegManager->otherInstanceRunning());
    DcDocViewModel* receipts = m_belegManager->docManager()->viewModel(BelegManager::ReceiptModel);
    // A missing model counts as 0, so the badge is still drawn and shows "0".
    updateDocumentCount(receipts ? receipts->rowCount() : 0);
}

// Refreshing on show lets a page that was hidden come back with an empty search field and the
// present count, even if receipts were added meanwhile.
void BMMainWindowStartscreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
}

void BMMainWindowStartscreen::referenceLinkTargetChanged()
{
    if (!m_belegManager)
        return;
    // The caption text depends on the target's document and the visibility on isLinking(), so a
    // changed target needs both updates, a modified one just the text.
    referenceLinkTargetModified();
    const bool linking = m_belegManager->isLinking();
    m_linkCaption->setVisible(linking);
    m_helpLabel->setVisible(linking);
    m_helpButton->setVisible(linking);
}

void BMMainWindowStartscreen::referenceLinkTargetModified()
{
    if (!m_belegManager)
        return;
    const DcLinkTarget target = m_belegManager->referenceTarget();
    // Without a document there is no name to insert, so the general wording is used.
    if (target.document())
        m_linkCaption->setText(QStringLiteral("Belege mit \"%1\" verknüpfen").arg(target.displayInfo()));
    else
        m_linkCaption->setText(QStringLiteral("Belege verknüpfen"));
}

void BMMainWindowStartscreen::showLinkHelp()
{
    auto* help = new InfoBelegVerknuepfen(this);
    // Blocks until the help is closed. The delete that follows frees it at once; left to its
    // parent, each click would keep one more alive until the start screen is destroyed.
    help->exec();
    delete help;
}

void BMMainWindowStartscreen::searchTriggered()
{
    // Passes the text on as typed, so an empty field gives an empty term.
    Q_EMIT startSearch(m_search->text());
}

// Draws a pill-shaped badge with the count near the lower right corner of the button's icon. It
// starts from the icon supplied by BMStyle and not from the one on the button, so a new number
// isn't painted over the last.
void BMMainWindowStartscreen::updateDocumentCount(int docCount)
{
    MetricManager* metrics = MetricManager::instance();
    QSize iconSize;
    const QIcon base = BMStyle::icon(QStringLiteral("start_all_docs"), &iconSize);
    ApplicationColorScheme* scheme = ApplicationColorScheme::instance();
    const QColor fill = scheme->color(QStringLiteral("StartScreen_Button-txt-a"));
    const QColor outline = scheme->color(QStringLiteral("StartScreen_Button-bkg"));
    const QString text = QString::number(docCount);
    QFont font = BMStyle::font(0);
    // The weight must be set before QFontMetrics is built, as the metrics keep the font they were
    // given and would otherwise measure the digits at the wrong weight.
    font.setWeight(QFont::Bold);
    const QFontMetrics fontMetrics(font);
    // The scaled 30 is a lower limit for short numbers. If scale() returned its argument
    // unchanged, a text 8 wide would give max(30, 28) = 30 and one 32 wide would give 52.
    const int badgeWidth = qMax(metrics->scale(30), fontMetrics.horizontalAdvance(text) + metrics->scale(20));
    const int badgeHeight = metrics->scale(6) + fontMetrics.height();
    // Half the height as corner radius turns the ends into semicircles: a height of 22 gives a
    // radius of 11.
    const int radius = badgeHeight / 2;
    m_allButton->setProperty("badgeWidth", badgeWidth);

    QIcon result;
    // A pixmap of empty size would be null and couldn't be painted on, so a scaled 64 by 64 stands
    // in.
    if (iconSize.isEmpty())
        iconSize = QSize(metrics->scale(64), metrics->scale(64));
    // Each mode gets its own painted pixmap. Qt would otherwise derive a missing one from another
    // mode, for instance greying the badge on a disabled button.
    for (QIcon::Mode mode : { QIcon::Normal, QIcon::Selected, QIcon::Active, QIcon::Disabled }) {
        QPixmap pixmap = base.pixmap(iconSize, mode, QIcon::Off);
        if (pixmap.isNull()) {
            pixmap = QPixmap(iconSize);
            // The contents of a new pixmap are undefined until filled; after this the badge stands
            // alone on a transparent ground.
            pixmap.fill(Qt::transparent);
        }
        {
            // The surrounding block ends the painter before the pixmap goes into the icon, so the
            // drawing is complete by then.
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            // width() counts device pixels while the painter works in logical ones: 128 pixels at
            // ratio 2 give 64.
            const int width = pixmap.width() / qMax(1.0, pixmap.devicePixelRatio());
            const int height = pixmap.height() / qMax(1.0, pixmap.devicePixelRatio());
            // The distance to the right edge is fixed, so a longer number grows to the left. In a
            // 64 by 64 icon with unscaled metrics, a badge 30 wide starts at x = 64 - 30 - 13 = 21
            // and y = 64 - 36 = 28.
            const QRect badge(
                width - badgeWidth - metrics->scale(13), height - metrics->scale(36), badgeWidth, badgeHeight);
            // The pen runs centred on the edge, so half of its scaled width of 6 lies outside the
            // badge rectangle and half covers the fill.
            painter.setPen(QPen(outline, metrics->scale(6)));
            painter.setBrush(fill);
            painter.drawRoundedRect(badge, radius, radius);
            // The digits take the outline colour to stand out from the fill. Their font has to be
            // the one measured above, or the badge width wouldn't match the text.
            painter.setPen(outline);
            painter.setFont(font);
            painter.drawText(badge, Qt::AlignCenter, text);
        }
        result.addPixmap(pixmap, mode, QIcon::Off);
    }
    m_allButton->setIcon(result, true);
}
