#pragma once

#include <QList>
#include <QWidget>

class BelegManager;
class DcDocument;

// A page of the detail panel. The panel hands it the selected documents, lets it fill its widgets,
// and before it switches away makes it write its edits back and commit them.
class QLayout;
class QScrollArea;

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

Q_SIGNALS:
    void captionChanged(QString caption, bool readonly);

protected:
    struct ScrollContent
    {
        QScrollArea* scroll = nullptr;
        // Without a layout; the page gives it its own and then hands it to the scroll area.
        QWidget* content = nullptr;
    };
    // The frame and scroll area every page shows its fields in, added to the page's outer layout:
    // no frames, no horizontal scroll bar, the content resized with the area.
    ScrollContent addScrollContent(QLayout* outer);

    // Blocks or unblocks the signals of every descendant widget.
    void blockChildSignals(bool block);

    BelegManager* m_belegManager = nullptr;
};
