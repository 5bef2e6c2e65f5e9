/*
 * Builds the hub's main window and keeps it fitted to its screen. The constructor creates the
 * parts in a fixed order, since fonts, form, header and banner each build on what came before, and
 * then connects them by signals. Pages are reached through showPage, which switches the stack and
 * records the page in a three-level array that returnToPageLevel reads to go back. A change of
 * screen only sets a flag at first; applyScreen does the work once no mouse button is held and
 * clears the flag. Geometry and screen index are stored on closing and read at the next start.
 */
#include "finoracenter.h"

#include "addnewtaxfilehorizontalwidget.h"
#include "cconfiguration.h"
#include "finoracenterbanner.h"
#include "finoracenterform.h"
#include "finoracenterheader.h"
#include "finoracentersearchbar.h"
#include "finoracentertaxcasearea.h"
#include "finoracentertaxreturnprogram.h"
#include "metricmanager.h"
#include "stylesheetmanager.h"
#include "taxfilemanager.h"
#include "vlmskyhop.h"
#include "widgetlayoutsaver.h"
#include "widgetstyling.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QWindow>

namespace {

// How often a screen change that happened with a mouse button held down looks again for the release.
constexpr int mouseReleasePollMs = 100;

} // namespace

// Sets the title of the QWindow, not of the widget. winId() is called for its side effect: it
// creates the native window, without which windowHandle() may be null.
void setNativeWindowTitle(QWidget* widget)
{
    if (!widget)
        return;
    widget->winId();
    if (QWindow* window = widget->windowHandle())
        window->setTitle(QStringLiteral("FinoraCenter31"));
}

// The default size applies only when nothing could be restored, for instance at a first start. It
// passes through the metrics, so the screen's scale must be set before this is called.
void restoreMainWindowGeometry(QWidget* window)
{
    WidgetLayoutSaver saver(window);
    // A window closed maximised comes back maximised.
    if (saver.restore(FinoraCenter::layoutKey(), true, false))
        return;
    const MetricManager* metrics = MetricManager::instance();
    window->resize(metrics->scale(1180), metrics->scale(800));
}

QString FinoraCenter::layoutKey()
{
    return QStringLiteral("FinoraCenterMainWindowPos");
}

// The order of the steps matters. The metrics come before the fonts, the fonts before the form,
// and every part that applyScreen calls has to exist before applyScreen runs. The geometry is
// restored just before it, because applyScreen takes its metrics from the screen the window then
// lies on.
FinoraCenter::FinoraCenter(QWidget* parent)
    : QMainWindow(parent)
    , ui(std::make_unique<FinoraCenterClass>())
    , m_banner(std::make_unique<FinoraCenterBanner>(this, ui.get()))
{
    // Update check at start; the notice about its result belongs to the banner area.
    VLMSkyhop* skyhop = VLMSkyhop::instance();
    skyhop->checkAtStart();
    if (skyhop->isNewVersionAvailable()) {
        skyhop->startVersionCheck(0);
        connect(skyhop, &VLMSkyhop::backgroundCheckFinished, m_banner.get(), &FinoraCenterBanner::checkUpdateResult);
    }

    // The window has no place on a screen yet, so the index stored last time stands in; 0 is used
    // when none is stored. applyScreen later replaces it with the real one.
    const long lastScreen
        = cConfiguration::instance().getLong(QStringLiteral("Anzeige"), QStringLiteral("LastScreen"), 0);
    MetricManager::instance()->updateForScreen(int(lastScreen), true);
    initFonts();
    m_taxCaseArea = std::make_unique<FinoraCenterTaxCaseArea>(this, ui.get());
    m_taxReturnProgram = std::make_unique<FinoraCenterTaxReturnProgram>(this, m_taxCaseArea.get());
    ui->setupUi(this);
    // The form resets the minimum size; the window's own one holds.
    setMinimumSize(MetricManager::instance()->scale(960), MetricManager::instance()->scale(500));
    ui->m_centralWidget->setWindowTitle(QStringLiteral("FinoraCenter31"));
    ui->m_centralWidget->setObjectName(QStringLiteral("SC_CentralWidget"));

    m_header = std::make_unique<FinoraCenterHeader>(this, ui.get(), m_taxCaseArea.get());
    m_header->setupWindowAppearance();
    m_header->setupHeader();
    m_banner->setupBanner(m_taxCaseArea->modeInfos());
    setupTaxFileArea();
    m_header->setupMenuPage();
    m_header->setupLoginPage();
    showTaxFolderContentPage();

    restoreMainWindowGeometry(this);
    applyScreen();
    m_taxCaseArea->applyStoredViewStyle();
    setNativeWindowTitle(ui->m_centralWidget);
    m_taxCaseArea->applyStoredStorageTypeLater();

    // Reaches only buttons that exist by now, so this loop stays behind the set-up of all parts.
    // Buttons created later keep their own focus policy.
    const QList<QPushButton*> buttons = findChildren<QPushButton*>();
    for (QPushButton* button : buttons)
        button->setFocusPolicy(Qt::NoFocus);
}

FinoraCenter::~FinoraCenter() = default;

// The area is set up first, because the search bar is then built on its filter model and mode
// information. The two stay in step by signals: an applied search text updates the area's empty
// state, and the end of a refresh makes the search bar apply its text filter again.
void FinoraCenter::setupTaxFileArea()
{
    m_taxCaseArea->setupTaxFileArea();
    connect(m_taxCaseArea.get(), &FinoraCenterTaxCaseArea::openTaxFileRequested, m_taxReturnProgram.get(),
        &FinoraCenterTaxReturnProgram::openTaxFile);
    connect(
        m_taxCaseArea.get(), &FinoraCenterTaxCaseArea::refreshProgressChanged, this, &FinoraCenter::updateWindowTitle);
    connect(ui->m_addNewTaxFileToCurrentTaxFolderWidget, &AddNewTaxFileWidget::buttonClicked, m_taxReturnProgram.get(),
        &FinoraCenterTaxReturnProgram::addTaxFile);

    m_searchBar = std::make_unique<FinoraCenterSearchBar>(
        ui.get(), m_taxCaseArea->taxFilesFilterModel(), m_taxCaseArea->modeInfos());
    connect(m_searchBar.get(), &FinoraCenterSearchBar::searchTextApplied, m_taxCaseArea.get(),
        &FinoraCenterTaxCaseArea::updateEmptyState);
    connect(m_taxCaseArea.get(), &FinoraCenterTaxCaseArea::refreshEnded, m_searchBar.get(),
        &FinoraCenterSearchBar::updateSearchTextFilter);
    m_searchBar->setupSearchAndSort();
    m_searchBar->setupColumnHeaderClicks();
}

// Registers the faces before standardFont is asked for the application font. A face missing from
// the resources is skipped, and the font system then picks a substitute.
void FinoraCenter::initFonts()
{
    const char* const faces[] = { "FiraSans-Light.ttf", "FiraSans-LightItalic.ttf", "FiraSans-Regular.ttf",
        "FiraSans-Italic.ttf", "FiraSans-Medium.ttf", "FiraSans-MediumItalic.ttf", "FiraSans-SemiBold.ttf",
        "FiraSans-SemiBoldItalic.ttf" };
    for (const char* face : faces) {
        const QString path = QStringLiteral(":/fonts/") + QString::fromLatin1(face);
        if (QFile::exists(path))
            QFontDatabase::addApplicationFont(path);
    }
    StylesheetManager::instance()->appendMode(0);
    QApplication::setFont(standardFont(14, 400));
    const MetricManager* metrics = MetricManager::instance();
    setMinimumSize(metrics->scale(960), metrics->scale(500));
}

void FinoraCenter::showTaxFolderContentPage()
{
    showPage(ui->m_taxFolderContentPage, 0);
    m_taxCaseArea->offerNewFileModes();
}

// Opening a page at a level makes the deeper ones stale. Level 0 empties levels 1 and 2, level 1
// empties level 2, and level 2 empties nothing. A level outside 0 to 2 changes nothing and answers
// 0. The array does not own the pages.
int FinoraCenter::setPageLevel(QWidget* page, int level)
{
    if (level < 0 || level > 2)
        return 0;
    m_pageLevels[size_t(level)] = page;
    for (int above = level + 1; above < 3 && level < 2; ++above)
        m_pageLevels[size_t(above)] = nullptr;
    return level == 2 ? 2 : 0;
}

QWidget* FinoraCenter::pageAtLevel(int level) const
{
    return level >= 0 && level < 3 ? m_pageLevels[size_t(level)] : nullptr;
}

void FinoraCenter::returnToPageLevel(int count)
{
    // The count is one more than the highest level tried: 2 starts at level 1 and falls back to
    // level 0 when level 1 is empty, and 5 is cut to 3. With 0 or less the loop does not run.
    // showPage also clears the levels above the one found.
    for (int level = std::min(count, 3) - 1; level >= 0; --level) {
        QWidget* page = m_pageLevels[size_t(level)];
        if (!page)
            continue;
        showPage(page, level);
        return;
    }
}

void FinoraCenter::showPage(QWidget* page, int level)
{
    ui->m_taxFolderWidgetStack->setCurrentWidget(page);
    setPageLevel(page, level);
}

// Un-minimises first, since raising alone does not bring back a minimised window. raise() changes
// the stacking order, and activateWindow() asks for the keyboard focus.
void FinoraCenter::activateMainWindow()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void FinoraCenter::updateWindowTitle(int progressCurrent, int progressMax)
{
    QString title = QStringLiteral("Finora-Center");
    // Integer division rounds down: 3 of 8 files give 300 / 8 = 37 percent. A maximum of 0 keeps
    // the plain title and never reaches the division.
    if (progressCurrent > 0 && progressMax > 0)
        title += QStringLiteral(" - (aktualisiere ... %1%)").arg(progressCurrent * 100 / progressMax);
    setWindowTitle(title);
}

void FinoraCenter::closeEvent(QCloseEvent* event)
{
    WidgetLayoutSaver(this).save(layoutKey(), true);
    // The constructor reads this index to choose the first metrics of the next start.
    cConfiguration::instance().setLong(
        QStringLiteral("Anzeige"), QStringLiteral("LastScreen"), MetricManager::screenIndex(this));
    event->accept();
}

void FinoraCenter::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
}

// The metrics are switched first, because the fonts, sizes and icons set afterwards are computed
// from them. Called once by the constructor and again after each screen change. The index is
// stored here too, so it does not depend on an orderly close.
void FinoraCenter::applyScreen()
{
    MetricManager* metrics = MetricManager::instance();
    const int screenIndex = MetricManager::screenIndex(this);
    metrics->updateForScreen(screenIndex, false);
    cConfiguration::instance().setLong(QStringLiteral("Anzeige"), QStringLiteral("LastScreen"), screenIndex);

    m_header->applyFonts();
    m_banner->applyFonts();
    metrics->emitScaleChanged();
    m_header->applySizes();
    m_header->applyStyleSheets();
    m_banner->updateBannerCloseIcon();
    m_header->updateHeaderIcons();
    m_header->setupAddOnButtons();
    ui->m_horizontalShadowLabel->setFixedHeight(metrics->scale(8));

    QScreen* windowScreen = screen() ? screen() : QGuiApplication::primaryScreen();
    if (windowScreen) {
        const QRect available = windowScreen->availableGeometry();
        const QSize frame = frameGeometry().size();
        // A frame that fits stays where it is and the files are refreshed; one that is too large
        // is cut to the available area and centred.
        if (frame.width() <= available.width() && frame.height() <= available.height()) {
            if (TaxFileManager* manager = m_taxCaseArea->currentTaxFileManager())
                manager->refresh();
        } else {
            QRect placed(QPoint(0, 0), frame.boundedTo(available.size()));
            placed.moveCenter(available.center());
            // setTop moves only the upper edge, so the height shrinks with it. At scale 1, a 1400
            // x 700 frame on a 1280 x 720 area becomes 1280 x 700 with its top at 10, then starts
            // at 40 and is 670 high. The gap leaves room for the title bar, which setGeometry does
            // not count.
            placed.setTop(placed.top() + metrics->scale(30));
            setGeometry(placed);
        }
    }
    m_screenChanged = false;
}

void FinoraCenter::applyScreenWhenMouseReleased()
{
    // The flag is already cleared when applyScreen ran through another path while a timer was
    // pending, so the late call ends here.
    if (!m_screenChanged)
        return;
    // While the window is dragged the new metrics wait for the release; window managers that move
    // the window themselves report no button at all.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        QTimer::singleShot(mouseReleasePollMs, this, &FinoraCenter::applyScreenWhenMouseReleased);
        return;
    }
    applyScreen();
}

// Reacts to the events in addition to Qt's own handling: every case still reaches
// QMainWindow::event at the end.
bool FinoraCenter::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        // No refresh is queued while one is running. The area is the timer's context object, so
        // the call is dropped if the area is destroyed within the 50 ms.
        if (const TaxFileManager* manager = m_taxCaseArea->currentTaxFileManager(); manager && !manager->isRefreshing())
            QTimer::singleShot(50, m_taxCaseArea.get(), &FinoraCenterTaxCaseArea::refreshOrDefer);
        break;
    case QEvent::ScreenChangeInternal:
        // Sent when the window's QWindow reports another screen.
        m_screenChanged = true;
        applyScreenWhenMouseReleased();
        break;
    // Releasing the button on the window frame applies the change at once instead of at the next
    // poll.
    case QEvent::NonClientAreaMouseButtonRelease:
        if (m_screenChanged)
            applyScreen();
        break;
    default:
        break;
    }
    return QMainWindow::event(event);
}
