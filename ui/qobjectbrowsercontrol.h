#pragma once

#include <QDialog>
#include <QList>
#include <QPalette>
#include <QPointer>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QVBoxLayout;
class SignalCounter;

// The inspector of the object browser: the class, base class and parent class of one object, its
// children, its properties (values editable), its slots and its other methods. A widget under
// inspection (or the widget that owns an inspected layout) is shown with a green background.
class QObjectBrowserControl : public QDialog
{
    Q_OBJECT

public:
    // Inspects the parent.
    explicit QObjectBrowserControl(QWidget* parent = nullptr);
    ~QObjectBrowserControl() override;

    QObject* object() const { return m_object; }
    // Inspects the object; null clears the inspector.
    void setObject(QObject* object);

    void restoreHighlight();
    void clearTables();
    void fillChildren();
    void fillProperties();
    void fillSlotsAndMethods();
    void hideSignalsPage();
    void updateSignalCount(int index);
    void updateSignalCounts();

    // A rectangle as "x, y, width, height"; any other value as its text.
    static QString variantToText(const QVariant& value);
    // Whether the first is the second or one of its ancestors.
    static bool isSameOrAncestor(const QObject* first, const QObject* second);

signals:
    void objectChanged(QObject* obj);

public Q_SLOTS:
    void onSignalTriggered(int signalNumber);
    void onUpdateChildren();
    void onUpdateProperties();
    void onUpToParent();
    void onChildrenTableCellClicked(int row, int column);
    void onObjectDestroyed();
    void highlightCurrentObject();
    void onCellChanged(int row, int column);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setupUi();
    void retranslateUi();
    void clearSignalCounters();
    QWidget* highlightTarget() const;

    QList<SignalCounter*> m_signalCounters;
    QPointer<QObject> m_object;
    QPalette m_savedPalette;
    bool m_savedAutoFillBackground = false;
    QPointer<QWidget> m_highlightedWidget;

    QVBoxLayout* m_vboxLayout = nullptr;
    QVBoxLayout* m_vboxLayout1 = nullptr;
    QHBoxLayout* m_hboxLayout = nullptr;
    QVBoxLayout* m_vboxLayout2 = nullptr;
    QLabel* m_label2 = nullptr;
    QLabel* m_label3 = nullptr;
    QVBoxLayout* m_vboxLayout3 = nullptr;
    QLabel* m_className = nullptr;
    QLabel* m_baseClassName = nullptr;
    QVBoxLayout* m_vboxLayout4 = nullptr;
    QPushButton* m_parentButton = nullptr;
    QHBoxLayout* m_hboxLayout1 = nullptr;
    QLabel* m_label4 = nullptr;
    QLabel* m_parentClassName = nullptr;
    QTabWidget* m_tabWidget = nullptr;
    QWidget* m_childrenTab = nullptr;
    QGridLayout* m_gridLayout = nullptr;
    QTableWidget* m_childrenTable = nullptr;
    QPushButton* m_updateChildrenButton = nullptr;
    QWidget* m_propertiesTab = nullptr;
    QGridLayout* m_gridLayout1 = nullptr;
    QTableWidget* m_propertiesTable = nullptr;
    QPushButton* m_updatePropertiesButton = nullptr;
    QWidget* m_signalsTab = nullptr;
    QVBoxLayout* m_vboxLayout5 = nullptr;
    QTableWidget* m_signalsTable = nullptr;
    QWidget* m_slotsTab = nullptr;
    QVBoxLayout* m_vboxLayout6 = nullptr;
    QTableWidget* m_slotsTable = nullptr;
    QWidget* m_methodsTab = nullptr;
    QVBoxLayout* m_vboxLayout7 = nullptr;
    QTableWidget* m_methodsTable = nullptr;
};
