#pragma once

#include "dynamicbanner.h"

#include <QObject>

#include <memory>

class BannerDescription;
class FinoraCenterClass;
class ModeInfos;
class QWidget;

// The banner area of the main window below the header, with the best banner of the downloaded
// descriptions, its font, the links of its text and the reset link of the settings page, and the
// notice about a new program version. Works on the window's form, which outlives it.
class FinoraCenterBanner : public QObject
{
    Q_OBJECT

public:
    FinoraCenterBanner(QWidget* window, FinoraCenterClass* ui);

    // Connects the banner's widgets, lets its close button float over the top-right corner and
    // loads the descriptions; the modes give the conditions the user's recent files.
    void setupBanner(const ModeInfos* modeInfos);
    // The fonts of the banner text and of the reset link; after a change of the screen too.
    void applyFonts();

    DynamicBanner& dynamicBanner() { return m_dynamicBanner; }
    // The copy of the banner shown, null when none is.
    const BannerDescription* currentBanner() const { return m_currentBanner.get(); }
    // Shows the banner; a null one closes the area.
    void showBanner(std::unique_ptr<BannerDescription> banner);
    // The close icon in the colour of the banner's text; after a change of the screen too.
    void updateBannerCloseIcon();
    // Asks whether to update now; on acceptance starts the updater and ends the event loop with 0.
    void askForUpdate(QWidget* parent);

public Q_SLOTS:
    void checkUpdateResult();

private Q_SLOTS:
    void onDynamicBannerActive(int bannerCount);
    void onBannerClicked();
    void onUserClosesBanner();
    void onResetBanner();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showBestBanner();
    void closeBanner();
    void updateBannerContent();

    QWidget* m_window;
    FinoraCenterClass* m_ui;
    DynamicBanner m_dynamicBanner;
    std::unique_ptr<BannerDescription> m_currentBanner;
};
