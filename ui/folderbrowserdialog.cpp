/*
 * Builds a folder chooser around a QFileSystemModel shown in a tree, whose current index is the
 * single record of the selection. Typing a name enables the create button and makes it the
 * default; makeNewFolder() then resolves the name below the selected folder, creates the folder
 * and selects it through setSelectedPath(). The tree scrolls to the selection after selecting,
 * typing and showing.
 */
#include "folderbrowserdialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

FolderBrowserDialog::FolderBrowserDialog(QWidget* parent)
    : QDialog(parent)
    , m_model(nullptr)
    , m_descriptionLabel(nullptr)
    , m_tree(nullptr)
    , m_buttonBox(nullptr)
    , m_createButton(nullptr)
    , m_newFolderEdit(nullptr)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* layout = new QVBoxLayout;
    m_descriptionLabel = new QLabel(this);

    m_model = new QFileSystemModel(this);
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_model->setNameFilterDisables(false);
    m_model->setResolveSymlinks(true);
    m_model->setRootPath(QString());

    m_tree = new QTreeView(this);
    m_tree->setModel(m_model);
    m_tree->header()->hide();
    // Columns 1 to 3 hold size, type and date, which leaves just the name column.
    for (int column = 1; column <= 3; ++column)
        m_tree->hideColumn(column);

    m_newFolderEdit = new QLineEdit(this);
    m_newFolderEdit->setPlaceholderText(QStringLiteral("Neuer Verzeichnisname"));

    auto* buttonRow = new QHBoxLayout;
    m_createButton = new QPushButton(QStringLiteral("Verzeichnis anlegen"), this);
    // Stays disabled until lineEditTextChanged() sees a name.
    m_createButton->setEnabled(false);
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonRow->addWidget(m_createButton);
    buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonRow->addWidget(m_buttonBox);

    layout->addWidget(m_descriptionLabel);
    layout->addWidget(m_tree);
    layout->addWidget(m_newFolderEdit);
    layout->addLayout(buttonRow);
    setLayout(layout);

    connect(m_newFolderEdit, &QLineEdit::textChanged, this, &FolderBrowserDialog::lineEditTextChanged);
    connect(m_createButton, &QPushButton::clicked, this, &FolderBrowserDialog::makeNewFolder);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void FolderBrowserDialog::setDescription(const QString& text)
{
    m_descriptionLabel->setText(text);
}

void FolderBrowserDialog::setSelectedPath(const QString& path)
{
    m_tree->setCurrentIndex(m_model->index(QDir::cleanPath(path), 0));
    scrollToCurrent();
}

QString FolderBrowserDialog::selectedPath() const
{
    const QModelIndex current = m_tree->currentIndex();
    if (!current.isValid())
        return QString();
    return QDir::cleanPath(m_model->fileInfo(current).absoluteFilePath());
}

void FolderBrowserDialog::setNewFolderVisible(bool visible)
{
    m_newFolderEdit->setVisible(visible);
    m_createButton->setVisible(visible);
}

void FolderBrowserDialog::lineEditTextChanged(const QString& text)
{
    const bool hasName = !text.isEmpty();
    m_createButton->setEnabled(hasName);
    m_createButton->setDefault(hasName);
    // Enter thus creates the folder while a name is typed and accepts the dialog otherwise.
    m_buttonBox->button(QDialogButtonBox::Ok)->setDefault(!hasName);
    scrollToCurrent();
}

void FolderBrowserDialog::makeNewFolder()
{
    const QString base = selectedPath();
    // With nothing selected there is no place to put the folder, so the click has no effect.
    if (base.isEmpty())
        return;
    const QString target = QDir::cleanPath(base + QDir::separator() + m_newFolderEdit->text());
    // The new folder goes below the selected one; a name that climbs out with ".." is refused.
    const QString relative = QDir(base).relativeFilePath(target);
    // With /home/docs selected, the name a/../../b becomes /home/b, whose relative path ../b is
    // refused; a/.. leads back to the folder itself, ".", and is refused too. A name such as ..b
    // passes, because the prefix test includes the slash.
    if (relative.isEmpty() || relative == QLatin1String(".") || relative == QLatin1String("..")
        || relative.startsWith(QLatin1String("../")))
        return;
    const QFileInfo targetInfo(target);
    // An existing folder is accepted and simply selected below; an existing file is refused.
    // mkpath() also creates missing levels in between, so the name a/b works in one go.
    if (!targetInfo.isDir() && (targetInfo.exists() || !QDir().mkpath(target)))
        return;
    // Clearing fires textChanged, which disables the create button and makes OK the default again.
    m_newFolderEdit->clear();
    setSelectedPath(target);
}

void FolderBrowserDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Once the dialog is on screen, a preselected folder deep in the tree is scrolled into view.
    QTimer::singleShot(0, this, &FolderBrowserDialog::scrollToCurrent);
}

void FolderBrowserDialog::scrollToCurrent()
{
    const QModelIndex current = m_tree->currentIndex();
    if (current.isValid())
        m_tree->scrollTo(current, QAbstractItemView::EnsureVisible);
}
