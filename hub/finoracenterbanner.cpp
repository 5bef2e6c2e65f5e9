// The banner area of the main window and the notice about a new program version.
#include "finoracenterbanner.h"

#include "bannerdescription.h"
#include "crossplatformapi.h"
#include "finoracenterform.h"
#include "inifile.h"
#include "metricmanager.h"
#include "modeinfos.h"
#include "pixmapmanager.h"
#include "proceedupdatedlg.h"
#include "recentfilepaths.h"
#include "stringfunctions.h"
#include "vlmskyhop.h"
#include "webaddress.h"
#include "widgetstyling.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QUrl>

namespace {

QString updateNotice()
{
    return QStringLiteral("<b><center>Eine neue Programmversion ist verfügbar!</center></b><p>Für die Aktualisierung "
                          "wird das Programm jetzt beendet.</p>");
}

} // namespace

FinoraCenterBanner::FinoraCenterBanner(QWidget* window, FinoraCenterClass* ui)
    : m_window(window)
    , m_ui(ui)
{ }

// Wires the widgets first and loads the banners afterwards. When the configuration is not ready it
// stops early, with the area hidden and the links already connected.
void FinoraCenterBanner::setupBanner(const ModeInfos* modeInfos)
{
    applyFonts();
    // The close button floats over the banner's top-right corner (see eventFilter).
    QPushButton* closeButton = m_ui->m_bannerCloseButton;
    closeButton->setCursor(Qt::PointingHandCursor);
    // A layout would put the button back in its own place at each pass, so it has to leave the
    // layout before it can be moved freely. It keeps its parent widget.
    if (QLayout* layout = closeButton->parentWidget() ? closeButton->parentWidget()->layout() : nullptr)
        layout->removeWidget(closeButton);
    closeButton->move(0, 0);
    closeButton->setFixedSize(scaledLength(32), scaledLength(32));
    m_ui->m_bannerContainer->installEventFilter(this);
    m_ui->m_bannerContent->setWordWrap(true);

    connect(m_ui->m_bannerContent, &QLabel::linkActivated, this, &openAllowedLink);
    connectClicked(this, SLOT(onBannerClicked()), m_ui->m_bannerContent, { m_ui->m_bannerContent }, this);
    connect(m_ui->m_bannerCloseButton, &QAbstractButton::clicked, this, &FinoraCenterBanner::onUserClosesBanner);
    connect(m_ui->m_resetBanner, &QLabel::linkActivated, this, [this](const QString& link) {
        if (link == QLatin1String("ops://resetBanner"))
            onResetBanner();
    });
    m_ui->m_resetBanner->show();

    // Starts from the hidden state; a banner appears only once the active signal leads to
    // showBestBanner.
    closeBanner();
    m_dynamicBanner.startFromConfiguration();
    if (m_dynamicBanner.status() != DynamicBanner::Ready)
        return;
    // Conditions of the descriptions may ask how many files of a mode the user worked on lately.
    if (modeInfos) {
        // Filled in before update(), so that conditions can use the numbers. A mode whose list
        // holds 4 entries gets the value "4" under its name.
        for (const ModeInfo& mode : modeInfos->modes()) {
            IniFile list(RecentFilePaths::listPath(QStringLiteral("SETTINGSDIR"), mode.mode));
            m_dynamicBanner.setMetaInfo(mode.name, QString::number(RecentFilePaths::entryKeys(list).size()));
        }
    }
    // Connected ahead of update(), so that a signal sent during that call is not lost.
    connect(&m_dynamicBanner, &DynamicBanner::active, this, &FinoraCenterBanner::onDynamicBannerActive);
    if (!m_dynamicBanner.update()) {
        CrossPlatformApi::messageBox(StringFunctions::toCp1252(m_dynamicBanner.debugString()).c_str(),
            "Fehler in der Banner Konfiguration", CrossPlatformApi::styleWarningOk, m_window);
    }
}

void FinoraCenterBanner::applyFonts()
{
    m_ui->m_bannerContent->setFont(standardFont(18, 400));
    // The reset link sits on the settings page, in the size of its other links.
    m_ui->m_resetBanner->setFont(standardFont(16, 400));
}

void FinoraCenterBanner::onDynamicBannerActive(int bannerCount)
{
    Q_UNUSED(bannerCount)
    showBestBanner();
}

// Counts the use of the chosen banner, then shows a clone. showBanner takes ownership of what it
// gets, while the original stays with m_dynamicBanner.
void FinoraCenterBanner::showBestBanner()
{
    BannerDescription* best = m_dynamicBanner.bestBanner(1);
    if (!best) {
        closeBanner();
        return;
    }
    m_dynamicBanner.increaseUseCount(best->id);
    showBanner(best->clone());
}

// Stores the banner before anything else, because the icon and content updates read
// m_currentBanner. Null closes the area.
void FinoraCenterBanner::showBanner(std::unique_ptr<BannerDescription> banner)
{
    m_currentBanner = std::move(banner);
    if (!m_currentBanner) {
        closeBanner();
        return;
    }
    QPalette palette = m_ui->m_bannerContainer->palette();
    palette.setColor(QPalette::Window, m_currentBanner->backgroundColor);
    m_ui->m_bannerContainer->setPalette(palette);
    QPalette textPalette = m_ui->m_bannerContent->palette();
    textPalette.setColor(QPalette::WindowText, m_currentBanner->foregroundColor);
    m_ui->m_bannerContent->setPalette(textPalette);
    updateBannerCloseIcon();
    updateBannerContent();
    m_ui->m_horizontalShadowLabel->hide();
    m_ui->m_bannerContainer->show();
}

// The banner and the shadow line take turns: showBanner hides the shadow, and this brings it back.
// The description is destroyed here, so its id or image must be read beforehand.
void FinoraCenterBanner::closeBanner()
{
    m_currentBanner.reset();
    m_ui->m_bannerContainer->hide();
    m_ui->m_horizontalShadowLabel->show();
}

// Fits the label to the kind of banner: type 2 shows a picture of fixed height, any other type
// shows text. It does nothing without a banner, so it may be called again at any time.
void FinoraCenterBanner::updateBannerContent()
{
    if (!m_currentBanner)
        return;
    QLabel* content = m_ui->m_bannerContent;
    const bool picture = m_currentBanner->type() == 2;
    const int lineHeight = QFontMetrics(content->font()).height();
    if (picture) {
        content->setMaximumHeight(scaledLength(120));
        content->setMinimumHeight(scaledLength(120));
        content->setMargin(0);
        content->setText(QString());
        BannerImage* image = m_currentBanner->image.get();
        const QPixmap pixmap = image->pixmap();
        // The picture is fitted into the label's maximum size, whose height was just set. At scale
        // 1, 600 x 240 becomes 300 x 120 if the width allows it; smaller pictures are enlarged.
        content->setPixmap(pixmap.isNull()
                ? QPixmap()
                : pixmap.scaled(content->maximumSize(), Qt::KeepAspectRatio, Qt::FastTransformation));
        // A PDF's page still being drawn is shown once it is drawn, where the same banner is still shown.
        if (pixmap.isNull()) {
            // The banner may have been closed or replaced by the time the page is drawn. The
            // callback therefore only compares the stored pointer and does not follow it.
            image->whenDrawn(this, [this, image] {
                if (m_currentBanner && m_currentBanner->image.get() == image)
                    updateBannerContent();
            });
        }
        content->setCursor(Qt::PointingHandCursor);
    } else {
        // Room for two to four lines plus the margin above and below. With a line height of 20 at
        // scale 1 that is 56 to 96 pixels.
        content->setMaximumHeight(4 * lineHeight + 2 * scaledLength(8));
        content->setMinimumHeight(2 * lineHeight + 2 * scaledLength(8));
        content->setMargin(scaledLength(8));
        content->setPixmap(QPixmap());
        content->setText(m_currentBanner->text);
        content->setCursor(Qt::ArrowCursor);
    }
    const QSizePolicy::Policy policy = picture ? QSizePolicy::Expanding : QSizePolicy::MinimumExpanding;
    // The spacers sit on both sides of the content. An item that is missing or is no spacer is
    // passed over.
    for (int index : { 0, 2 }) {
        if (QSpacerItem* spacer
            = m_ui->m_bannerLayout->itemAt(index) ? m_ui->m_bannerLayout->itemAt(index)->spacerItem() : nullptr)
            spacer->changeSize(scaledLength(48), 0, policy, policy);
    }
    // A changed spacer size takes effect only after the layout is invalidated.
    m_ui->m_bannerLayout->invalidate();
}

// Tints the white symbol in the banner's text colour, so it has to run again for each new banner
// and after a change of scale.
void FinoraCenterBanner::updateBannerCloseIcon()
{
    if (!m_currentBanner)
        return;
    PixmapManager* pixmaps = PixmapManager::instance(0);
    if (!pixmaps)
        return;
    const QPixmap pixmap = PixmapManager::colorized(
        *pixmaps->pixmap(QStringLiteral("sc_schliessen_small_white"), true), m_currentBanner->foregroundColor);
    m_ui->m_bannerCloseButton->setIcon(QIcon(pixmap));
    m_ui->m_bannerCloseButton->setIconSize(pixmap.size());
}

// Only pictures open an address by a click anywhere on them; links inside a text banner go through
// linkActivated.
void FinoraCenterBanner::onBannerClicked()
{
    if (!m_currentBanner || m_currentBanner->type() != 2 || !m_currentBanner->image)
        return;
    // The address comes from the downloaded description: web pages only.
    const QUrl address = m_currentBanner->image->actionUrl;
    if (!WebAddress::isWebAddress(address))
        return;
    CrossPlatformApi::openDocument(address.toString(QUrl::FullyEncoded).toUtf8().constData());
}

void FinoraCenterBanner::onUserClosesBanner()
{
    // Disabled by its id while the description still exists, since closeBanner destroys it.
    if (m_currentBanner)
        m_dynamicBanner.setBannerEnabled(m_currentBanner->id, false);
    closeBanner();
}

// Shows nothing itself: a banner follows if update() raises the active signal.
void FinoraCenterBanner::onResetBanner()
{
    m_dynamicBanner.clearCachedFile();
    m_dynamicBanner.update();
}

// Runs when the background check has finished and asks the user only if it found a new version.
void FinoraCenterBanner::checkUpdateResult()
{
    if (VLMSkyhop::instance()->waitForVersionCheck(0) == VLMSkyhop::statusNewVersion)
        askForUpdate(m_window);
}

void FinoraCenterBanner::askForUpdate(QWidget* parent)
{
    // A dialog that is already open blocks the main window, so the question takes that dialog as
    // its parent and appears above it.
    if (QWidget* modal = QApplication::activeModalWidget())
        parent = modal;
    // The inner block destroys the dialog before the update starts.
    int answer = 0;
    {
        ProceedUpdateDlg dialog(parent, updateNotice(), true);
        answer = dialog.exec();
    }
    if (answer != QDialog::Accepted)
        return;
    VLMSkyhop::instance()->startUpdateAndClose();
    // Through the ordinary end of the event loop, so that open work (an open receipt manager
    // included) is committed before the process ends.
    QCoreApplication::exit(0);
}

bool FinoraCenterBanner::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->m_bannerContainer && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        // Keeps the button in the top-right corner using the new width from the event: a width of
        // 1000 and a button of 32 give x = 968. The event is not consumed, so the container still
        // handles its own resize.
        m_ui->m_bannerCloseButton->move(resize->size().width() - m_ui->m_bannerCloseButton->width(), 0);
    }
    return QObject::eventFilter(watched, event);
}
