#pragma once

#include <QStyledItemDelegate>

#include <functional>

class DcDocument;

// List entries (categories, persons, linked documents) drawn as rounded chips that span the list's
// visible width, with a remove button at the right for entries that can be removed. Which entries can
// be removed, and what removing means, is told by one item role: a click on the button writes true
// under it. The role 256 means that nothing is ever removable.
class LabelDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using RemoveCheck = std::function<bool(DcDocument*)>;

    // The parent is the list view that shows the chips.
    LabelDelegate(int role, QObject* parent);

    // Asked with the entry's document before it is removed; false keeps it.
    void setRemoveCheck(RemoveCheck check) { m_removeCheck = std::move(check); }

    QRect chipRect(const QRect& itemRect) const;
    QRect removeButtonRect(const QRect& chip, int n) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(
        QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

private:
    void initMetrics();
    bool isRemovable(const QModelIndex& index) const;

    int m_role = Qt::UserRole;
    RemoveCheck m_removeCheck;
    int m_chipHeight = 0;
    int m_rightInset = 0;
    int m_scrollBarWidth = 0;
    int m_verticalPadding = 0;
    int m_removeButtonWidth = 0;
    int m_cornerRadius = 0;
    int m_textIndent = 0;
};
