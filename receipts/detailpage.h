#pragma once

#include "dcdocviewmodel.h"

#include <QList>
#include <QWidget>

class BelegManager;
class DcDocument;
class DcViewModelProxyLinked;
class HoverButton;
class QIVDateEdit;
class QGridLayout;
class QLabel;
class QLayout;
class QListView;
class QScrollArea;
class QVBoxLayout;

// A page of the detail panel. The panel hands it the selected documents, lets it fill its widgets,
// and before it switches away makes it write its edits back and commit them.
class DetailPage : public QWidget
{
    Q_OBJECT

public:
    DetailPage(QWidget* parent, BelegManager* manager);
    ~DetailPage() override;

    virtual void loadStyleSheet() = 0;
    virtual void setDocuments(const QList<DcDocument*>& documents) = 0;
    virtual void detachDocuments() = 0;
    virtual bool refreshPage() = 0;
    virtual bool saveIfModified() = 0;
    // Whether leaving the page now would give up typed text that is no date (or text given up a
    // moment ago whose tip has not come up yet). Changes nothing.
    bool typingWaits() const;
    // Gives that text up, puts the focus into the field and shows there why.
    void rejectTypingAndShowWhy();
    // Why typed text was not taken; empty when there was none or typing started again.
    QString rejectedTypingHint() const;
    // Shows that reason over its field once more (a message box closed the tip).
    void showRejectedTypingHint();

Q_SIGNALS:
    void captionChanged(QString caption, bool readonly);

protected:
    // The date field whose typed text the page may not take; null for a page without one.
    virtual QIVDateEdit* dateField() const { return nullptr; }

    struct ScrollContent
    {
        QScrollArea* scroll = nullptr;
        // Without a layout; the page gives it its own and then hands it to the scroll area.
        QWidget* content = nullptr;
    };
    // The frame and scroll area every page shows its fields in, added to the page's outer layout:
    // no frames, no horizontal scroll bar, the content resized with the area.
    ScrollContent addScrollContent(QLayout* outer);

    struct DetailsGrid
    {
        QScrollArea* scroll = nullptr;
        // The grid of the panels of a receipt page, in the frame "frame_detailBelegeDetails".
        QGridLayout* grid = nullptr;
    };
    // The scroll content of the receipt pages: a gap, the heading when there is one, the frame of the
    // panels with its grid, and the room below; the scroll area takes no keyboard focus.
    DetailsGrid addDetailsGrid(QLayout* outer, QWidget* heading = nullptr);

    struct ChipPanel
    {
        QWidget* panel = nullptr;
        // The caption, the chooser button and the list; the page adds what follows them.
        QVBoxLayout* layout = nullptr;
        HoverButton* choose = nullptr;
        QListView* list = nullptr;
    };
    // The panel of the categories or the persons of the receipts shown: caption, chooser button
    // (with its text) and chip list, with the names the style sheets address.
    static ChipPanel addChipPanel(QWidget* parent, bool categories, const QString& chooseText);
    static QListView* makeList(const QString& name, QWidget* parent);
    static QLabel* makeLabel(const QString& name, const QString& text, QWidget* parent);

    // Shows the name column of the document manager's view model through the proxy in the list, as
    // chips whose remove button writes the role. Every change of the view model runs changed, a slot
    // of the page. Answers the view model (null when the manager has none of that number).
    template<typename Page>
    DcDocViewModel* setupChipList(
        QListView* view, DcViewModelProxyLinked* proxy, int modelNumber, int role, void (Page::*changed)())
    {
        DcDocViewModel* model = attachChipList(view, proxy, modelNumber, role);
        if (model) {
            auto* page = static_cast<Page*>(this);
            connect(model, &QAbstractItemModel::rowsRemoved, page, changed);
            connect(model, &QAbstractItemModel::rowsInserted, page, changed);
            connect(model, &QAbstractItemModel::dataChanged, page, changed);
            connect(model, &QAbstractItemModel::modelReset, page, changed);
        }
        return model;
    }
    // The proxy filters anew; the list becomes exactly as high as its rows.
    static void fitChipList(QListView* view, DcViewModelProxyLinked* proxy);
    // The proxy keeps the rows linked with the documents, sorted by name.
    static void showLinkedTo(DcViewModelProxyLinked* proxy, const QList<DcDocument*>& documents);

    // Lets the user choose categories or persons; false when the dialog was cancelled.
    bool chooseDocuments(bool categories, const QList<DcDocument*>& preselected, QList<DcDocument*>& chosen);

    // Blocks or unblocks the signals of every descendant widget.
    void blockChildSignals(bool block);

    BelegManager* m_belegManager = nullptr;

private:
    DcDocViewModel* attachChipList(QListView* view, DcViewModelProxyLinked* proxy, int modelNumber, int role);
};
