#pragma once

#include "bmdialog.h"

#include <QList>

#include <functional>

class BelegManager;
class DcDocument;
class DcViewModelProxyMakeEditable;
class HoverButton;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QStackedWidget;

// The receipt manager's settings: the data directory ("Allgemein") and the lists of categories and
// persons, each on a page of its own. Changes go straight into the receipt manager; category and
// person changes are committed when the dialog closes, whichever way.
class BMSettingsDialog : public BMDialog
{
    Q_OBJECT

public:
    enum Page : int
    {
        PageAllgemein = 0,
        PageKategorien = 1,
        PagePersonen = 2,
    };

    // Chooses a folder starting from the given one; empty when cancelled.
    using FolderChooser = std::function<QString(QWidget* parent, const QString& current)>;

    // An empty page list offers all three pages.
    BMSettingsDialog(BelegManager* belegManager, QWidget* parent, const QList<int>& pages);
    ~BMSettingsDialog() override;

    // Replaces the folder browser (tests choose without a dialog).
    void setFolderChooser(FolderChooser chooser) { m_folderChooser = std::move(chooser); }

    QListWidget* settingsBar() const { return m_settingsBar; }
    QStackedWidget* pages() const { return m_stackedPages; }
    QLineEdit* dataDirField() const { return m_dataDirField; }
    QLineEdit* addCategoryField() const { return m_addCategory; }
    QLineEdit* addPersonField() const { return m_addPerson; }
    QListView* categoryList() const { return m_categoryList; }
    QListView* personList() const { return m_personList; }
    QLabel* databaseVersionLabel() const { return m_dbNr; }
    HoverButton* okButton() const { return m_okButton; }

    // The message texts of one list (categories or persons).
    struct ListTexts;

    // The success text of a data-directory change; the hint follows when either count exceeds 8.
    static QString dataDirChangedText(int countBefore, int countAfter);

public Q_SLOTS:
    void setCurrentPage(int idx);
    void accept() override;
    void reject() override;
    void chooseDataDir();
    bool setNewDataDir(const QString& newDataDir);
    void addCategory();
    void addPerson();
    void onLinkActivated(const QString& link);

private:
    void buildForm();
    void initPages();
    void initPageAllgemein();
    void initPageList(int page, const ListTexts& texts, QListView* list, QLineEdit* addField);
    void addDocument(int modelNumber, int docType, QLineEdit* field, const ListTexts& texts);
    bool confirmRemove(DcDocument* document, const ListTexts& texts);
    void commitIfListsShown();

    BelegManager* m_belegManager = nullptr;
    QList<int> m_pages;
    FolderChooser m_folderChooser;
    QListWidget* m_settingsBar = nullptr;
    QStackedWidget* m_stackedPages = nullptr;
    QLineEdit* m_dataDirField = nullptr;
    HoverButton* m_browseButton = nullptr;
    QLabel* m_versionNr = nullptr;
    QLabel* m_dbNr = nullptr;
    QLineEdit* m_addCategory = nullptr;
    QLineEdit* m_addPerson = nullptr;
    QListView* m_categoryList = nullptr;
    QListView* m_personList = nullptr;
    HoverButton* m_okButton = nullptr;
    DcViewModelProxyMakeEditable* m_categoryProxy = nullptr;
    DcViewModelProxyMakeEditable* m_personProxy = nullptr;
};
