#pragma once

#include <QDialog>

class QDialogButtonBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

// A modal folder chooser: a tree of all folders, a description above it, and a line edit with a
// button that creates a new sub-folder of the selected folder and selects it. Shows no messages.
class FolderBrowserDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FolderBrowserDialog(QWidget* parent = nullptr);

    void setDescription(const QString& text);
    // Selects the folder and scrolls to it; a folder that does not exist leaves no selection.
    void setSelectedPath(const QString& path);
    // The selected folder, cleaned and absolute; empty when none is selected.
    QString selectedPath() const;
    void setNewFolderVisible(bool visible);

protected:
    void showEvent(QShowEvent* event) override;

private Q_SLOTS:
    void makeNewFolder();
    void lineEditTextChanged(const QString& text);

private:
    void scrollToCurrent();

    QFileSystemModel* m_model;
    QLabel* m_descriptionLabel;
    QTreeView* m_tree;
    QDialogButtonBox* m_buttonBox;
    QPushButton* m_createButton;
    QLineEdit* m_newFolderEdit;
};
