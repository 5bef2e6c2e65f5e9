#pragma once

#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

#include <vector>

class ModeInfos;
class QAction;
class QMenu;

// Paints a tax-case file of TaxFilesModel as one row of the table view, in columns whose positions
// and widths come from the header's column widgets at paint time, and turns mouse actions on the row
// into requests; a right click or a click in the last column opens a context menu. Edits nothing.
// GUI thread only.
class TaxFileListItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // One model role per column widget; the name is column 0, the comment column 4 and the "more"
    // column the last. The column widgets belong to the caller.
    TaxFileListItemDelegate(
        QObject* parent, ModeInfos* modeInfos, std::vector<QWidget*> columnWidgets, std::vector<int> columnRoles);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

    // A column's x position (its widget's origin in the widget's parent) and width; (0, 0) for a
    // column without a widget.
    int columnX(int column) const;
    int columnWidth(int column) const;

signals:
    void openTaxFile(const QString& taxFileId);
    void openTaxFileComment(const QString& taxFileId);
    void renameTaxFile(const QString& taxFileId);
    void openTaxFileFolder(const QString& path);

protected:
    // Runs the context menu modally at the global position and answers the chosen action (null when
    // dismissed). Tests replace it so that nothing blocks.
    virtual QAction* execContextMenu(QMenu* menu, const QPoint& globalPosition);

private:
    void showContextMenu(const QStyleOptionViewItem& option, const QModelIndex& index);

    std::vector<QPointer<QWidget>> m_columnWidgets;
    std::vector<int> m_columnRoles;
    ModeInfos* m_modeInfos = nullptr;
};
