#pragma once

#include <QObject>
#include <QPointer>

class FinoraCenter;
class FinoraCenterClass;
class FinoraCenterTaxCaseArea;
class QObjectBrowser;

// The main window's header with the menu button, the add-on and settings page it opens, the login
// page, and the window's fonts, sizes and style sheets. Works on the window's form, which outlives it;
// changes the page through the window's page levels.
class FinoraCenterHeader : public QObject
{
    Q_OBJECT

public:
    FinoraCenterHeader(FinoraCenter* window, FinoraCenterClass* ui, FinoraCenterTaxCaseArea* taxCaseArea);

    // Fonts, style sheets, sizes and colours of the whole window.
    void setupWindowAppearance();
    void setupHeader();
    void setupMenuPage();
    void setupLoginPage();

    // Re-applied with the metrics of the window's screen.
    void applyFonts();
    void applySizes();
    void applyStyleSheets();
    void updateHeaderIcons();
    void setupAddOnButtons();

private Q_SLOTS:
    void onMenuButtonClicked();
    // The login page is reached only through the meta-object: its button stays hidden.
    void onLoginButtonClicked();
    void openProgramFolder();
    void updateLoginIcon(int currentWidgetIndex);
    void updateAdditionalFunctionsIcon(int currentWidgetIndex);
    void onOpenSteuerBeraterButtonClicked();
    void onOpenBelegManagerButtonClicked();
    void onOpenBruttoNettoGehaltsrechnerButtonClicked();
    void onOpenLohnsteuerRechnerButtonClicked();
    void onOpenSteuerklassenRechnerButtonClicked();
    void onOpenSupportPageButtonClicked();
    void onOpenTeamViewerButtonClicked();
    void onOpenSkyhopButtonClicked();
    void onCheckLoginButtonClicked();
    void onVersionCheckCheckBoxStateChanged(int state);
    void onSecureStartCheckBoxStateChanged(int state);
    void onAlternativeDownloadMethodCheckBoxStateChanged(int state);
    void changeProxySettings();
    void onCancelSecondLevel();
    void onToolBoxCurrentItemChanged(int index);
    void onShowObjectBrowser();

private:
    void updateVersionLabel();
    void showLoginPage();

    FinoraCenter* m_window;
    FinoraCenterClass* m_ui;
    FinoraCenterTaxCaseArea* m_taxCaseArea;
    QPointer<QObjectBrowser> m_objectBrowser;
};
