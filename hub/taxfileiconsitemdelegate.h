#pragma once

#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QRect>
#include <QStyledItemDelegate>

class ModeInfos;

// Paints a tax-case file of TaxFilesModel as a tile (mode icon, name with a rename pencil, type,
// details, the buttons "Öffnen" and "Mehr" and the small in-tile menu) and turns mouse actions on
// the tile into requests. Edits nothing; all tool tips come from here, never from the model.
// GUI thread only.
class TaxFileIconsItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // The mode infos belong to the caller and must outlive the delegate.
    TaxFileIconsItemDelegate(QObject* parent, ModeInfos* modeInfos);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(
        QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

    // The tile whose menu is open; invalid when none is.
    QModelIndex menuIndex() const { return m_menuIndex; }
    // Where the rename pencil was last drawn; null when nowhere.
    QRect renameIconRect() const { return m_renameIconRect; }

signals:
    void openTaxFile(const QString& taxFileId);
    void openTaxFileComment(const QString& taxFileId);
    void renameTaxFile(const QString& taxFileId);
    void openTaxFileFolder(const QString& path);

private:
    void drawTileButton(
        QPainter* painter, const QString& text, const QRect& button, const QPoint& mouse, bool forcedHover) const;
    void drawMenuEntry(QPainter* painter, const QString& text, const QString& pixmapName, const QRect& rect,
        const QPoint& mouse) const;
    void drawMenuSeparator(QPainter* painter, const QRect& rect) const;

    ModeInfos* m_modeInfos = nullptr;
    // Painting is const for the view but opens and closes the menu and moves the pencil.
    mutable QModelIndex m_menuIndex;
    mutable QRect m_renameIconRect;
};
