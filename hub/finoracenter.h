#pragma once

#include <QMainWindow>

#include <array>
#include <memory>

class FinoraCenterBanner;
class FinoraCenterClass;
class FinoraCenterHeader;
class FinoraCenterSearchBar;
class FinoraCenterTaxCaseArea;
class FinoraCenterTaxReturnProgram;

// The hub's one main window: the header with the add-on and settings page and the login page, the
// banner area, the search bar and the tax-case area with tiles or a table of the user's tax-case files,
// and the start of the tax-return program. Each part is an object of its own that the window holds and
// wires; the window keeps its frame, the page levels, its stored geometry, start and close. Lives on
// the GUI thread from start-up until main destroys it.
class FinoraCenter : public QMainWindow
{
    Q_OBJECT

public:
    explicit FinoraCenter(QWidget* parent = nullptr);
    ~FinoraCenter() override;

    // The form's widgets.
    FinoraCenterClass* form() const { return ui.get(); }

    // Navigation levels of the page stack: level 0 clears levels 1 and 2, level 1 clears level 2.
    // Answers 0 for the levels 0 and 1, the level otherwise.
    int setPageLevel(QWidget* page, int level);
    // Shows the highest page stored below the level count; nothing when no level holds a page.
    void returnToPageLevel(int count);
    QWidget* pageAtLevel(int level) const;
    // Shows the page in the tax-case stack and stores it at the level.
    void showPage(QWidget* page, int level);

    void updateWindowTitle(int progressCurrent, int progressMax);

    // The parts of the window.
    FinoraCenterTaxCaseArea* taxCaseArea() const { return m_taxCaseArea.get(); }
    FinoraCenterTaxReturnProgram* taxReturnProgram() const { return m_taxReturnProgram.get(); }
    FinoraCenterSearchBar* searchBar() const { return m_searchBar.get(); }
    FinoraCenterBanner* banner() const { return m_banner.get(); }
    FinoraCenterHeader* header() const { return m_header.get(); }

    // The name under which the window's geometry is stored.
    static QString layoutKey();

    // Re-applies fonts, sizes, style sheets and icons with the metrics of the window's screen and
    // keeps the window inside the screen's available area.
    void applyScreen();

public Q_SLOTS:
    void activateMainWindow();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void initFonts();
    void setupTaxFileArea();
    void showTaxFolderContentPage();
    void applyScreenWhenMouseReleased();

    // Destroyed from the bottom up, all before the widgets they work on: the parts that use the
    // tax-case area's managers and models (program, search bar, header) before the area itself.
    std::unique_ptr<FinoraCenterClass> ui;
    std::unique_ptr<FinoraCenterTaxCaseArea> m_taxCaseArea;
    std::unique_ptr<FinoraCenterTaxReturnProgram> m_taxReturnProgram;
    std::unique_ptr<FinoraCenterSearchBar> m_searchBar;
    std::unique_ptr<FinoraCenterBanner> m_banner;
    std::unique_ptr<FinoraCenterHeader> m_header;
    bool m_screenChanged = false;
    std::array<QWidget*, 3> m_pageLevels {};
};

// Gives the native window of the widget the title "FinoraCenter31"; nothing without one.
void setNativeWindowTitle(QWidget* widget);
// Restores the window's stored geometry, or gives it the default size.
void restoreMainWindowGeometry(QWidget* window);
