#pragma once

#include "dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the new name of a tax-case file. Accepts only a name that is not empty, keeps the file's
// full path within 260 characters, fits the file system's limit for one name (with the suffix, and
// with "_Backup" for the companion renamed with it) and holds no character that file names must not
// contain; for such characters it offers to put "_" in their places and lets the user check the result
// before renaming. Built, run modally and deleted by the main window on the GUI thread.
class NewTaxFileNameDialog : public Dialog
{
    Q_OBJECT

public:
    static constexpr int maximumPathLength = 260;
    // The bytes one name may have on the file systems the hub writes to.
    static constexpr int maximumNameBytes = 255;

    explicit NewTaxFileNameDialog(QWidget* parent = nullptr);

    // The name shown for editing and the file's full path, whose length beside the name counts
    // against the limit and whose suffix the renamed file keeps.
    void setFileName(const QString& name, const QString& fullPath);
    QString fileName() const;

    // Checks the name in the line edit; shows why it cannot be used and answers false. May replace
    // invalid characters in the line edit when the user agrees (still false: the user checks first).
    bool validateName();

public Q_SLOTS:
    void checkNameAndAccept();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setupUi();
    void applyColors();

    QLabel* m_newFilenameLabel = nullptr;
    QLineEdit* m_newFilenameLineEdit = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_renameButton = nullptr;
    int m_pathRestLength = 0;
    QString m_suffix;
};
