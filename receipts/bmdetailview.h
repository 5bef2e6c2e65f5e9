#pragma once

#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

class BelegManager;
class DcDocument;
class DetailPage;
class DetailPageBeleg;
class HoverButton;
class QLabel;
class QLineEdit;
class QStackedWidget;

// The panel at the right of the receipt table. It shows the page for the selection (none, one
// receipt, several receipts) under an editable title, with buttons for the previous and the next
// receipt. Before it shows other documents or closes, the page shown writes its edits back and
// commits them.
class BMDetailView : public QWidget
{
    Q_OBJECT

public:
    explicit BMDetailView(QWidget* parent = nullptr);
    ~BMDetailView() override;

    void setBelegManager(BelegManager* manager);
    void setDocuments(const QList<DcDocument*>& documents);
    void setPrevEnabled(bool enabled);
    void setNextEnabled(bool enabled);
    void setPreviewWidget(QWidget* preview);
    void loadStyleSheet();

    DetailPage* currentPage() const { return m_currentPage; }
    // The documents the open panel shows (none on the empty page); deleted ones drop out.
    QList<DcDocument*> shownDocuments() const;
    // Whether a road out of the shown page must stop: the open panel's page holds typed text that
    // is no date, or gave such text up a moment ago and has not shown why yet. Changes nothing, so
    // it may be asked on every try.
    bool typingWaits() const;
    // While typing waits, the page gives the text up, the field gets the focus and shows why, and
    // the answer is true; otherwise nothing happens and the answer is false. The window's roads out
    // of the page run it before they start and stop on true; the next try goes on.
    bool rejectTypingAndShowWhy();
    // Why typed text on the shown page was not taken; empty when there was none.
    QString rejectedTypingHint() const;
    // Shows that reason over its field once more.
    void showRejectedTypingHint();
    DetailPage* page(int key) const { return m_pages.value(key); }
    QLineEdit* titleEdit() const { return m_title; }

Q_SIGNALS:
    void captionEdited(QString name);
    // The buttons "Nächster Beleg", "Vorheriger Beleg" and "Detailansicht schließen" were clicked;
    // the window decides whether the page may be left.
    void nextDocument();
    void prevDocument();
    void closeRequested();
    // Carries whether the panel is hidden: false when it opens, true when it closes (the name is the
    // one the tool bar's wiring has always used; the value is what "Bearbeiten" may do).
    void signal_detailViewIsVisible(bool hidden);

public Q_SLOTS:
    void openView();
    // Stores what was typed on the shown page and closes the panel; false when the save failed (the
    // page has told the user, and the edits stay pending).
    bool closeView();
    // Stores what was typed on the shown page and keeps the page as it is; false when that failed.
    bool saveCurrentPage();
    // Closes the panel and lets go of the page's documents without storing what was typed (the
    // window closes without saving).
    void closeViewWithoutSaving();
    void setCaption(const QString& title, bool readonly);

private Q_SLOTS:
    void captionEditFinished();

private:
    void setupUi();
    void addPage(int key, DetailPage* page);

    BelegManager* m_belegManager = nullptr;
    QMap<int, DetailPage*> m_pages;
    DetailPage* m_currentPage = nullptr;
    DetailPageBeleg* m_receiptPage = nullptr;
    QList<QPointer<DcDocument>> m_shown;
    QLineEdit* m_title = nullptr;
    HoverButton* m_close = nullptr;
    QStackedWidget* m_stack = nullptr;
    HoverButton* m_prev = nullptr;
    HoverButton* m_next = nullptr;
};
