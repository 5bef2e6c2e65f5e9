// The banner area of the main window and the notice about a new program version.
#include "finoracenter.h"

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

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>

namespace {

QString updateNotice()
{
    return QStringLiteral("<b><center>Eine neue Programmversion ist verfügbar!</center></b><p>Für die Aktualisierung "
                          "wird das Programm jetzt beendet.</p>");
}

} // namespace

void FinoraCenter::setupBanner()
{
    connectClicked(this, SLOT(onBannerClicked()), ui->m_bannerContent, { ui->m_bannerContent }, this);
    connect(ui->m_bannerCloseButton, &QAbstractButton::clicked, this, &FinoraCenter::onUserClosesBanner);
    connect(ui->m_resetBanner, &QLabel::linkActivated, this, [this](const QString& link) {
        if (link == QLatin1String("ops://resetBanner"))
            onResetBanner();
    });

    closeBanner();
    m_dynamicBanner.startFromConfiguration();
    if (m_dynamicBanner.status() != DynamicBanner::Ready)
        return;
    // Conditions of the descriptions may ask how many files of a mode the user worked on lately.
    if (m_modeInfos) {
        for (const ModeInfo& mode : m_modeInfos->modes()) {
            IniFile list(RecentFilePaths::listPath(QStringLiteral("SETTINGSDIR"), mode.mode));
            m_dynamicBanner.setMetaInfo(mode.name, QString::number(RecentFilePaths::entryKeys(list).size()));
        }
    }
    connect(&m_dynamicBanner, &DynamicBanner::active, this, &FinoraCenter::onDynamicBannerActive);
    if (!m_dynamicBanner.update()) {
        CrossPlatformApi::messageBox(StringFunctions::toCp1252(m_dynamicBanner.debugString()).c_str(),
            "Fehler in der Banner Konfiguration", CrossPlatformApi::styleWarningOk, this);
    }
}

void FinoraCenter::onDynamicBannerActive(int bannerCount)
{
    Q_UNUSED(bannerCount)
    showBestBanner();
}

void FinoraCenter::showBestBanner()
{
    BannerDescription* best = m_dynamicBanner.bestBanner(1);
    if (!best) {
        closeBanner();
        return;
    }
    m_dynamicBanner.increaseUseCount(best->id);
    showBanner(best->clone());
}

void FinoraCenter::showBanner(std::unique_ptr<BannerDescription> banner)
{
    m_currentBanner = std::move(banner);
    if (!m_currentBanner) {
        closeBanner();
        return;
    }
    QPalette palette = ui->m_bannerContainer->palette();
    palette.setColor(QPalette::Window, m_currentBanner->backgroundColor);
    ui->m_bannerContainer->setPalette(palette);
    QPalette textPalette = ui->m_bannerContent->palette();
    textPalette.setColor(QPalette::WindowText, m_currentBanner->foregroundColor);
    ui->m_bannerContent->setPalette(textPalette);
    updateBannerCloseIcon();
    updateBannerContent();
    ui->m_horizontalShadowLabel->hide();
    ui->m_bannerContainer->show();
}

void FinoraCenter::closeBanner()
{
    m_currentBanner.reset();
    ui->m_bannerContainer->hide();
    ui->m_horizontalShadowLabel->show();
}

void FinoraCenter::updateBannerContent()
{
    if (!m_currentBanner)
        return;
    QLabel* content = ui->m_bannerContent;
    const bool picture = m_currentBanner->type() == 2;
    const int lineHeight = QFontMetrics(content->font()).height();
    if (picture) {
        content->setMaximumHeight(scaledLength(120));
        content->setMinimumHeight(scaledLength(120));
        content->setMargin(0);
        content->setText(QString());
        const QPixmap pixmap = m_currentBanner->image->pixmap();
        content->setPixmap(pixmap.isNull()
                ? QPixmap()
                : pixmap.scaled(content->maximumSize(), Qt::KeepAspectRatio, Qt::FastTransformation));
        content->setCursor(Qt::PointingHandCursor);
    } else {
        content->setMaximumHeight(4 * lineHeight + 2 * scaledLength(8));
        content->setMinimumHeight(2 * lineHeight + 2 * scaledLength(8));
        content->setMargin(scaledLength(8));
        content->setPixmap(QPixmap());
        content->setText(m_currentBanner->text);
        content->setCursor(Qt::ArrowCursor);
    }
    const QSizePolicy::Policy policy = picture ? QSizePolicy::Expanding : QSizePolicy::MinimumExpanding;
    for (int index : { 0, 2 }) {
        if (QSpacerItem* spacer
            = ui->m_bannerLayout->itemAt(index) ? ui->m_bannerLayout->itemAt(index)->spacerItem() : nullptr)
            spacer->changeSize(scaledLength(48), 0, policy, policy);
    }
    ui->m_bannerLayout->invalidate();
}

void FinoraCenter::updateBannerCloseIcon()
{
    if (!m_currentBanner)
        return;
    PixmapManager* pixmaps = PixmapManager::instance(0);
    if (!pixmaps)
        return;
    const QPixmap pixmap = PixmapManager::colorized(
        *pixmaps->pixmap(QStringLiteral("sc_schliessen_small_white"), true), m_currentBanner->foregroundColor);
    ui->m_bannerCloseButton->setIcon(QIcon(pixmap));
    ui->m_bannerCloseButton->setIconSize(pixmap.size());
}

void FinoraCenter::onBannerClicked()
{
    if (!m_currentBanner || m_currentBanner->type() != 2 || !m_currentBanner->image)
        return;
    // The address comes from the downloaded description: web pages only.
    const QUrl address = m_currentBanner->image->actionUrl;
    if (!WebAddress::isWebAddress(address))
        return;
    CrossPlatformApi::openDocument(address.toString(QUrl::FullyEncoded).toUtf8().constData());
}

void FinoraCenter::onUserClosesBanner()
{
    if (m_currentBanner)
        m_dynamicBanner.setBannerEnabled(m_currentBanner->id, false);
    closeBanner();
}

void FinoraCenter::onResetBanner()
{
    m_dynamicBanner.clearCachedFile();
    m_dynamicBanner.update();
}

void FinoraCenter::checkUpdateResult()
{
    if (VLMSkyhop::instance()->waitForVersionCheck(0) == VLMSkyhop::statusNewVersion)
        askForUpdate(this);
}

void FinoraCenter::askForUpdate(QWidget* parent)
{
    if (QWidget* modal = QApplication::activeModalWidget())
        parent = modal;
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
