#pragma once

#include "qobjecttreemodel.h"

#include <QMainWindow>
#include <QPointer>

class QCompleter;
class QObjectBrowserControl;
class QObjectTree;
class QPushButton;
class QTimer;

// A debugging window over the running application: the object tree on the left, the inspector of
// the chosen object on the right. Objects are chosen in the tree, by the widget that has (or last
// had) the focus outside this window, or by clicking on any widget after "Find Widget". The tree is
// rebuilt on request, five seconds after a request, or every three seconds while "Auto Update" is on.
class QObjectBrowser : public QMainWindow
{
    Q_OBJECT

public:
    QObjectBrowser();
    ~QObjectBrowser() override;

    // The object of the tree's current item; null when there is none or it was destroyed.
    QObject* currentObject() const;
    // Inspects the object when the tree holds it, else clears the inspector.
    void selectObject(QObject* object);
    // Inspects the first object of the tree with that name; nothing for an empty or unknown name.
    void selectObjectByName(const QString& name);

    QObjectBrowserControl* inspector() const { return m_inspector; }
    QObjectTree* tree() const { return m_tree; }
    QObjectTreeModel* model() { return &m_model; }
    QCompleter* nameCompleter() const { return m_nameCompleter; }
    bool isAutoUpdating() const;

public Q_SLOTS:
    void onCurrentItemChanged();
    void onObjectChanged(QObject* obj);
    void onUpdate();
    void onUpdateLater();
    void onToggleAutoUpdate();
    void onFocusChanged(QWidget* old, QWidget* now);
    void onBrowseFocus();
    void onFindWidget();
    void onResetGrabMouse();
    void onShowWidget();
    void onHideWidget();
    void onFocusWidget();
    void onObjectNamesChanged();
    void onCopyObjectNameToClipboard() const;
    void onCopyClassNameToClipboard() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* currentWidget() const;

    QObjectBrowserControl* m_inspector = nullptr;
    QObjectTree* m_tree = nullptr;
    QObjectTreeModel m_model;
    QPointer<QWidget> m_lastFocusWidget;
    QCompleter* m_nameCompleter = nullptr;
    QTimer* m_autoUpdateTimer = nullptr;
    QPushButton* m_autoUpdateButton = nullptr;
    bool m_findingWidget = false;
};
