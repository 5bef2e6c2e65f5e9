/*
 * Shows one QObject at a time through its meta-object, and lets property values be edited and the
 * object tree be walked up and down. Everything passes through setObject: it takes the green
 * highlight off the previous widget, empties the tables, marks the new object, refills the pages
 * and emits objectChanged last. The parent button and a double click on a child lead back into
 * setObject, while an edited value goes through onCellChanged to setProperty. The inspected object
 * belongs to others and may die at any time, so it is held in a QPointer and tested before use.
 * The children and property tables are snapshots, renewed by their update buttons or the next
 * setObject. The widgets made in setupUi must exist before any other method runs.
 */
#include "qobjectbrowsercontrol.h"

#include "signalcounter.h"
#include "stringfunctions.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPushButton>
#include <QRect>
#include <QSpacerItem>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Position of the signals page in the tab widget, set by the order of the addTab calls in setupUi:
// children 0, properties 1, signals 2, slots 3, methods 4. Change both together.
constexpr int signalsPageIndex = 2;

// setFlags replaces the default flags, which include editing, so leaving out ItemIsEditable is
// what locks the cell. The table that receives the cell through setItem owns it.
QTableWidgetItem* readOnlyCell(const QString& text)
{
    auto* cell = new QTableWidgetItem(text);
    cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return cell;
}

// Used for the value column of the properties, the one place where typing leads to onCellChanged.
QTableWidgetItem* editableCell(const QString& text)
{
    auto* cell = new QTableWidgetItem(text);
    cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
    return cell;
}

// Looks the text up in the "QObjectBrowserControl" translation context, while retranslateUi uses
// "QObjectBrowser_ui". A text without a translation comes back unchanged.
QString controlText(const char* text)
{
    return QCoreApplication::translate("QObjectBrowserControl", text);
}

// Leaves the row count alone, so each caller sets it afterwards.
void prepareTable(QTableWidget* table, const QStringList& headers)
{
    // clear() removes the header labels along with the cells but keeps the table's dimensions,
    // hence the labels are set again below.
    table->clear();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The columns must exist before they are labelled, because labels beyond the column count are
    // dropped.
    table->setColumnCount(int(headers.size()));
    table->setHorizontalHeaderLabels(headers);
}

} // namespace

QObjectBrowserControl::QObjectBrowserControl(QWidget* parent)
    : QDialog(parent)
{
    // Comes first, because the connections and setObject below use the widgets it creates.
    setupUi();
    connect(m_updateChildrenButton, &QPushButton::clicked, this, &QObjectBrowserControl::onUpdateChildren);
    connect(m_updatePropertiesButton, &QPushButton::clicked, this, &QObjectBrowserControl::onUpdateProperties);
    connect(m_parentButton, &QPushButton::clicked, this, &QObjectBrowserControl::onUpToParent);
    connect(
        m_childrenTable, &QTableWidget::cellDoubleClicked, this, &QObjectBrowserControl::onChildrenTableCellClicked);
    // With no parent this only clears the inspector. The objectChanged emitted here comes before
    // any outside code can connect to this inspector.
    setObject(parent);
}

// The highlighted widget can outlive the inspector, so it gets its own colours back first. If it
// is already gone, the QPointer is null and nothing is touched.
QObjectBrowserControl::~QObjectBrowserControl()
{
    restoreHighlight();
    clearSignalCounters();
}

// Builds the widgets once, with class names and the parent button above a tab widget of five
// pages. Inner layouts and pages are created without a parent, because addLayout and addTab hand
// them to their owner. Captions and tab titles stay empty until retranslateUi.
void QObjectBrowserControl::setupUi()
{
    // Keeps a name that was given before, and otherwise sets a default one.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QObjectBrowser_ui"));
    resize(488, 353);

    const auto rightAligned = Qt::AlignRight | Qt::AlignVCenter;
    m_vboxLayout = new QVBoxLayout(this);
    m_vboxLayout->setObjectName(QStringLiteral("vboxLayout"));
    m_vboxLayout->setSpacing(2);
    m_vboxLayout->setContentsMargins(4, 4, 4, 4);

    m_vboxLayout1 = new QVBoxLayout();
    m_vboxLayout1->setObjectName(QStringLiteral("vboxLayout1"));
    m_vboxLayout1->setSpacing(6);
    m_vboxLayout1->setContentsMargins(0, 0, 0, 0);

    m_hboxLayout = new QHBoxLayout();
    m_hboxLayout->setObjectName(QStringLiteral("hboxLayout"));
    m_hboxLayout->setSpacing(6);
    m_hboxLayout->setContentsMargins(0, 0, 0, 0);

    m_vboxLayout2 = new QVBoxLayout();
    m_vboxLayout2->setObjectName(QStringLiteral("vboxLayout2"));
    m_vboxLayout2->setSpacing(6);
    m_vboxLayout2->setContentsMargins(0, 0, 0, 0);
    m_label2 = new QLabel(this);
    m_label2->setObjectName(QStringLiteral("label_2"));
    m_label2->setAlignment(rightAligned);
    m_vboxLayout2->addWidget(m_label2);
    m_label3 = new QLabel(this);
    m_label3->setObjectName(QStringLiteral("label_3"));
    m_label3->setAlignment(rightAligned);
    m_vboxLayout2->addWidget(m_label3);
    m_hboxLayout->addLayout(m_vboxLayout2);

    m_vboxLayout3 = new QVBoxLayout();
    m_vboxLayout3->setObjectName(QStringLiteral("vboxLayout3"));
    m_vboxLayout3->setSpacing(6);
    m_vboxLayout3->setContentsMargins(0, 0, 0, 0);
    m_className = new QLabel(this);
    m_className->setObjectName(QStringLiteral("class_name"));
    m_vboxLayout3->addWidget(m_className);
    m_baseClassName = new QLabel(this);
    m_baseClassName->setObjectName(QStringLiteral("base_class_name"));
    m_vboxLayout3->addWidget(m_baseClassName);
    m_hboxLayout->addLayout(m_vboxLayout3);

    // The expanding spacer takes the spare width, which pushes the class labels to the left and
    // the parent button to the right.
    m_hboxLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    m_vboxLayout4 = new QVBoxLayout();
    m_vboxLayout4->setObjectName(QStringLiteral("vboxLayout4"));
    m_vboxLayout4->setSpacing(6);
    m_vboxLayout4->setContentsMargins(0, 0, 0, 0);
    m_parentButton = new QPushButton(this);
    m_parentButton->setObjectName(QStringLiteral("parent_button"));
    m_vboxLayout4->addWidget(m_parentButton);
    m_hboxLayout1 = new QHBoxLayout();
    m_hboxLayout1->setObjectName(QStringLiteral("hboxLayout1"));
    m_hboxLayout1->setSpacing(6);
    m_hboxLayout1->setContentsMargins(0, 0, 0, 0);
    m_label4 = new QLabel(this);
    m_label4->setObjectName(QStringLiteral("label_4"));
    m_label4->setAlignment(rightAligned);
    m_hboxLayout1->addWidget(m_label4);
    m_parentClassName = new QLabel(this);
    m_parentClassName->setObjectName(QStringLiteral("parent_class_name"));
    m_hboxLayout1->addWidget(m_parentClassName);
    m_vboxLayout4->addLayout(m_hboxLayout1);
    m_hboxLayout->addLayout(m_vboxLayout4);

    m_vboxLayout1->addLayout(m_hboxLayout);

    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));

    m_childrenTab = new QWidget();
    m_childrenTab->setObjectName(QStringLiteral("tab"));
    m_gridLayout = new QGridLayout(m_childrenTab);
    m_gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_gridLayout->setSpacing(6);
    m_gridLayout->setContentsMargins(9, 9, 9, 9);
    m_childrenTable = new QTableWidget(m_childrenTab);
    m_childrenTable->setObjectName(QStringLiteral("children_table"));
    // The table spans both columns of row 0. In row 1 the button sits in column 0 and the spacer
    // in column 1 absorbs the rest, so the button is not stretched.
    m_gridLayout->addWidget(m_childrenTable, 0, 0, 1, 2);
    m_updateChildrenButton = new QPushButton(m_childrenTab);
    m_updateChildrenButton->setObjectName(QStringLiteral("update_children_button"));
    m_gridLayout->addWidget(m_updateChildrenButton, 1, 0, 1, 1);
    m_gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 1, 1, 1);
    m_tabWidget->addTab(m_childrenTab, QString());

    m_propertiesTab = new QWidget();
    m_propertiesTab->setObjectName(QStringLiteral("properties_tab"));
    m_gridLayout1 = new QGridLayout(m_propertiesTab);
    m_gridLayout1->setObjectName(QStringLiteral("gridLayout1"));
    m_gridLayout1->setSpacing(6);
    m_gridLayout1->setContentsMargins(9, 9, 9, 9);
    m_propertiesTable = new QTableWidget(m_propertiesTab);
    m_propertiesTable->setObjectName(QStringLiteral("properties_table"));
    m_gridLayout1->addWidget(m_propertiesTable, 0, 0, 1, 2);
    m_updatePropertiesButton = new QPushButton(m_propertiesTab);
    m_updatePropertiesButton->setObjectName(QStringLiteral("update_properties_button"));
    m_gridLayout1->addWidget(m_updatePropertiesButton, 1, 0, 1, 1);
    m_gridLayout1->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 1, 1, 1);
    m_tabWidget->addTab(m_propertiesTab, QString());

    // The page, layout and table are passed as references to pointers, so the lambda fills in the
    // members themselves. The order of its calls fixes the tab positions 2, 3 and 4.
    const auto addTablePage = [this](QWidget*& page, QVBoxLayout*& layout, QTableWidget*& table, const char* pageName,
                                  const char* layoutName, const char* tableName) {
        page = new QWidget();
        page->setObjectName(QLatin1String(pageName));
        layout = new QVBoxLayout(page);
        layout->setObjectName(QLatin1String(layoutName));
        layout->setSpacing(6);
        layout->setContentsMargins(9, 9, 9, 9);
        table = new QTableWidget(page);
        table->setObjectName(QLatin1String(tableName));
        layout->addWidget(table);
        m_tabWidget->addTab(page, QString());
    };
    addTablePage(m_signalsTab, m_vboxLayout5, m_signalsTable, "signals_tab", "vboxLayout5", "signals_table");
    addTablePage(m_slotsTab, m_vboxLayout6, m_slotsTable, "slots_tab", "vboxLayout6", "slots_table");
    addTablePage(m_methodsTab, m_vboxLayout7, m_methodsTable, "methods_tab", "vboxLayout7", "methods_table");

    m_vboxLayout1->addWidget(m_tabWidget);
    m_vboxLayout->addLayout(m_vboxLayout1);

    // Needs all tabs in place, because it finds each one with indexOf before setting its title.
    retranslateUi();
    // Opens on the properties page.
    m_tabWidget->setCurrentIndex(1);
    // Finds child widgets by object name, so it has to follow the setObjectName calls.
    QMetaObject::connectSlotsByName(this);
}

// Also writes the bracketed placeholders into the class labels. A call while an object is shown
// would replace its class names until the next setObject.
void QObjectBrowserControl::retranslateUi()
{
    const auto text = [](const char* source) { return QCoreApplication::translate("QObjectBrowser_ui", source); };
    setWindowTitle(text("QObject Browser"));
    m_label2->setText(text("<b>Class:</b>"));
    m_label3->setText(text("<b>Base Class:</b>"));
    m_className->setText(text("[Class Name]"));
    m_baseClassName->setText(text("[Base Class Name]"));
    m_parentButton->setText(text("Up to parent..."));
    m_label4->setText(text("<b>Parent:</b>"));
    m_parentClassName->setText(text("[Parent Class Name]"));
    m_updateChildrenButton->setText(text("Update Children"));
    m_updatePropertiesButton->setText(text("Update Properties"));
    m_tabWidget->setTabText(m_tabWidget->indexOf(m_childrenTab), text("Children"));
    m_tabWidget->setTabText(m_tabWidget->indexOf(m_propertiesTab), text("Properties"));
    m_tabWidget->setTabText(m_tabWidget->indexOf(m_signalsTab), text("Signals"));
    m_tabWidget->setTabText(m_tabWidget->indexOf(m_slotsTab), text("Slots"));
    m_tabWidget->setTabText(m_tabWidget->indexOf(m_methodsTab), text("Methods"));
}

// Can be called again with the object already shown, which rereads everything. The signal
// objectChanged is emitted only for a non-null object, once the pages are filled.
void QObjectBrowserControl::setObject(QObject* object)
{
    // Must precede the new highlight: highlightCurrentObject does nothing while a widget is still
    // marked, so the old one would stay green.
    restoreHighlight();
    // Without this, an object left behind would still clear the inspector when it dies, and
    // choosing the same object twice would connect it twice. A destroyed object has already turned
    // the pointer to null.
    if (m_object)
        disconnect(m_object, &QObject::destroyed, this, &QObjectBrowserControl::onObjectDestroyed);
    m_object = object;
    clearTables();
    if (!object)
        return;

    highlightCurrentObject();
    connect(object, &QObject::destroyed, this, &QObjectBrowserControl::onObjectDestroyed);
    const QMetaObject* metaObject = object->metaObject();
    if (!metaObject)
        return;

    m_className->setText(QString::fromLatin1(metaObject->className()));
    const QMetaObject* superClass = metaObject->superClass();
    // QObject itself has no super class, so its base class label stays empty.
    m_baseClassName->setText(superClass ? QString::fromLatin1(superClass->className()) : QString());
    QObject* parentObject = object->parent();
    // An object at the top of its tree has nowhere to go up to, so the button is disabled.
    m_parentButton->setEnabled(parentObject != nullptr);
    const QMetaObject* parentMetaObject = parentObject ? parentObject->metaObject() : nullptr;
    m_parentClassName->setText(parentMetaObject ? QString::fromLatin1(parentMetaObject->className()) : QString());

    fillChildren();
    fillProperties();
    hideSignalsPage();
    fillSlotsAndMethods();
    emit objectChanged(object);
}

// Maps the inspected object to the widget that can be coloured. A layout has no surface of its
// own, so the widget it is installed on stands in for it. Other objects give null and are not
// highlighted.
QWidget* QObjectBrowserControl::highlightTarget() const
{
    if (auto* widget = qobject_cast<QWidget*>(m_object.data()))
        return widget;
    if (auto* layout = qobject_cast<QLayout*>(m_object.data()))
        return layout->parentWidget();
    return nullptr;
}

void QObjectBrowserControl::highlightCurrentObject()
{
    QWidget* target = highlightTarget();
    // Highlighting twice would save the green palette as the widget's own.
    if (!target || m_highlightedWidget)
        return;
    // Both values are saved before anything changes, as restoreHighlight puts back exactly these.
    m_savedPalette = target->palette();
    m_savedAutoFillBackground = target->autoFillBackground();
    QPalette green = m_savedPalette;
    // The brush is set for all three colour groups, so the green stays when the window loses focus
    // or the widget is disabled. It goes to the widget's own background role, which need not be
    // Window.
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        green.setBrush(group, target->backgroundRole(), QBrush(Qt::green));
    target->setPalette(green);
    // The palette alone may not show, because a child widget normally does not fill its background
    // unless asked to.
    target->setAutoFillBackground(true);
    m_highlightedWidget = target;
}

void QObjectBrowserControl::restoreHighlight()
{
    if (!m_highlightedWidget)
        return;
    QWidget* target = m_highlightedWidget;
    // Forgetting the widget makes a second call do nothing and lets highlightCurrentObject mark a
    // new one.
    m_highlightedWidget = nullptr;
    target->setPalette(m_savedPalette);
    target->setAutoFillBackground(m_savedAutoFillBackground);
}

// The object is already being destroyed here, so it is only forgotten and not read. The signal
// objectChanged is not emitted.
void QObjectBrowserControl::onObjectDestroyed()
{
    m_object = nullptr;
    clearTables();
}

void QObjectBrowserControl::clearTables()
{
    for (QTableWidget* table : { m_childrenTable, m_propertiesTable, m_signalsTable, m_slotsTable, m_methodsTable }) {
        table->clear();
        // clear() keeps the old row count, so this shrinks each table to a single blank row.
        table->setRowCount(1);
    }
    m_className->clear();
    m_baseClassName->clear();
    // The counters belong to the object shown until now and must not carry over to the next one.
    clearSignalCounters();
    update();
}

// The list owns its counters. It is emptied right after the deletion, so the range checks on its
// size cannot let a dangling pointer through.
void QObjectBrowserControl::clearSignalCounters()
{
    qDeleteAll(m_signalCounters);
    m_signalCounters.clear();
}

// Puts child n into row n. onChildrenTableCellClicked relies on this order, so this table must not
// be sorted.
void QObjectBrowserControl::fillChildren()
{
    prepareTable(m_childrenTable, { controlText("Type"), controlText("Name") });
    if (!m_object) {
        m_childrenTable->setRowCount(0);
        return;
    }
    const QObjectList children = m_object->children();
    m_childrenTable->setRowCount(int(children.size()));
    for (int row = 0; row < children.size(); ++row) {
        const QObject* child = children.at(row);
        const QMetaObject* metaObject = child->metaObject();
        m_childrenTable->setItem(
            row, 0, readOnlyCell(metaObject ? QString::fromLatin1(metaObject->className()) : QStringLiteral("[   ]")));
        m_childrenTable->setItem(row, 1, readOnlyCell(child->objectName()));
    }
}

// Lists the declared properties, inherited ones included, and then the dynamic ones. The user's
// edits are reported by the same signal that setItem raises, so the handler is detached during the
// fill.
void QObjectBrowserControl::fillProperties()
{
    // Otherwise every value placed below would be written straight back to the object. It also
    // keeps repeated fills from connecting the handler more than once.
    disconnect(m_propertiesTable, &QTableWidget::cellChanged, this, &QObjectBrowserControl::onCellChanged);
    prepareTable(m_propertiesTable, { controlText("Type"), controlText("Name"), controlText("Value") });
    // With sorting on, a row could move as soon as one of its cells is set, and the remaining
    // cells would land in another row.
    m_propertiesTable->setSortingEnabled(false);
    const QMetaObject* metaObject = m_object ? m_object->metaObject() : nullptr;
    if (!metaObject) {
        m_propertiesTable->setRowCount(0);
        return;
    }
    const QList<QByteArray> dynamicNames = m_object->dynamicPropertyNames();
    const int propertyCount = metaObject->propertyCount();
    m_propertiesTable->setRowCount(propertyCount + int(dynamicNames.size()));
    for (int index = 0; index < propertyCount; ++index) {
        const QMetaProperty property = metaObject->property(index);
        m_propertiesTable->setItem(index, 0, readOnlyCell(QString::fromLatin1(property.typeName())));
        m_propertiesTable->setItem(index, 1, readOnlyCell(QString::fromLatin1(property.name())));
        m_propertiesTable->setItem(index, 2, editableCell(variantToText(property.read(m_object))));
    }
    // Dynamic properties follow the declared ones: with 12 declared, the first dynamic one goes to
    // row 12. They have no declared type, so the type column shows that of the current value.
    for (int position = 0; position < dynamicNames.size(); ++position) {
        const int row = propertyCount + position;
        const QVariant value = m_object->property(dynamicNames.at(position).constData());
        m_propertiesTable->setItem(row, 0, readOnlyCell(QString::fromLatin1(value.typeName())));
        m_propertiesTable->setItem(
            row, 1, readOnlyCell(StringFunctions::fromCp1252(dynamicNames.at(position).toStdString())));
        m_propertiesTable->setItem(row, 2, editableCell(variantToText(value)));
    }
    // Switching sorting on sorts at once, so from here a row number no longer equals a property
    // index. That is why onCellChanged looks the property up by name. The handler is connected
    // only after this.
    m_propertiesTable->setSortingEnabled(true);
    connect(m_propertiesTable, &QTableWidget::cellChanged, this, &QObjectBrowserControl::onCellChanged);
}

// Walks all methods of the meta-object, inherited ones first, and sorts them by kind into two
// tables. Signals and constructors are passed over.
void QObjectBrowserControl::fillSlotsAndMethods()
{
    for (QTableWidget* table : { m_slotsTable, m_methodsTable }) {
        prepareTable(table, { QStringLiteral("Type"), QStringLiteral("Slot") });
        table->setRowCount(0);
    }
    const QMetaObject* metaObject = m_object ? m_object->metaObject() : nullptr;
    if (!metaObject)
        return;
    const auto appendRow = [](QTableWidget* table, const QString& type, const QString& signature) {
        // The old row count is the index of the new row: with 3 rows, the table grows to 4 and the
        // cells go to row 3.
        const int row = table->rowCount();
        table->setRowCount(row + 1);
        table->setItem(row, 0, readOnlyCell(type));
        table->setItem(row, 1, readOnlyCell(signature));
    };
    for (int index = 0; index < metaObject->methodCount(); ++index) {
        const QMetaMethod method = metaObject->method(index);
        const QString typeName = QString::fromLatin1(method.typeName());
        const QString signature = QString::fromLatin1(method.methodSignature());
        if (method.methodType() == QMetaMethod::Slot)
            appendRow(m_slotsTable, typeName.isEmpty() ? QStringLiteral("void") : typeName, signature);
        else if (method.methodType() == QMetaMethod::Method)
            appendRow(m_methodsTable, typeName, signature);
    }
}

// Picks the page by position, so it depends on signalsPageIndex matching the tab order. widget()
// returns null for a position that does not exist.
void QObjectBrowserControl::hideSignalsPage()
{
    if (QWidget* page = m_tabWidget->widget(signalsPageIndex))
        page->setVisible(false);
}

// The index serves both as the row in the signals table and as the position in m_signalCounters,
// so the two must keep the same order.
void QObjectBrowserControl::updateSignalCount(int index)
{
    if (index < 0 || index >= m_signalCounters.size()) {
        m_signalsTable->setItem(index, 1, new QTableWidgetItem());
        return;
    }
    m_signalsTable->setItem(index, 1, readOnlyCell(QString::number(m_signalCounters.at(index)->count())));
}

void QObjectBrowserControl::updateSignalCounts()
{
    const QMetaObject* metaObject = m_object ? m_object->metaObject() : nullptr;
    if (!metaObject)
        return;
    // Counts signals only, not methods. If methods 0, 1 and 3 are signals and 2 is a slot, the
    // indexes passed on are 0, 1 and 2.
    int signalIndex = 0;
    for (int index = 0; index < metaObject->methodCount(); ++index) {
        if (metaObject->method(index).methodType() == QMetaMethod::Signal)
            updateSignalCount(signalIndex++);
    }
}

// Text is tried first, and only a value that has no text form but converts to a rectangle is
// spelled out. QRect(10, 20, 300, 40) becomes "10, 20, 300, 40". A value that converts to neither
// gives an empty string.
QString QObjectBrowserControl::variantToText(const QVariant& value)
{
    if (value.canConvert<QString>() || !value.canConvert<QRect>())
        return value.toString();
    const QRect rect = value.toRect();
    return QStringLiteral("%1, %2, %3, %4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// Climbs from the second object through its parents. If A is the parent of B and B of C, then (A,
// C) is true and (C, A) is false. A null on either side gives false.
bool QObjectBrowserControl::isSameOrAncestor(const QObject* first, const QObject* second)
{
    for (const QObject* object = second; object; object = object->parent()) {
        if (object == first)
            return true;
    }
    return false;
}

// The number is a position in m_signalCounters. Numbers outside the list are ignored, as at()
// requires a valid index.
void QObjectBrowserControl::onSignalTriggered(int signalNumber)
{
    if (signalNumber < 0 || signalNumber >= m_signalCounters.size())
        return;
    m_signalCounters.at(signalNumber)->increment();
    updateSignalCount(signalNumber);
}

void QObjectBrowserControl::onUpdateChildren()
{
    fillChildren();
}

void QObjectBrowserControl::onUpdateProperties()
{
    fillProperties();
}

// Asks the object for its parent now, so a change of parent since the labels were filled is
// respected.
void QObjectBrowserControl::onUpToParent()
{
    if (m_object && m_object->parent())
        setObject(m_object->parent());
}

void QObjectBrowserControl::onChildrenTableCellClicked(int row, int)
{
    // The children are read afresh and may be fewer than when the table was filled, so the row is
    // checked against the current list.
    if (!m_object || row < 0 || row >= m_object->children().size())
        return;
    setObject(m_object->children().at(row));
}

// Writes an edited value back to the object. The name is taken from the cell to the left: an edit
// in column 2 finds it in column 1. Column 0 has no left neighbour, so item() returns null and the
// call ends.
void QObjectBrowserControl::onCellChanged(int row, int column)
{
    if (!m_object || !m_object->metaObject())
        return;
    const QTableWidgetItem* valueCell = m_propertiesTable->item(row, column);
    const QTableWidgetItem* nameCell = m_propertiesTable->item(row, column - 1);
    if (!valueCell || !nameCell)
        return;
    const QString name = nameCell->text();
    if (name.isEmpty())
        return;
    const QByteArray propertyName = name.toLatin1();
    QVariant value(valueCell->text());
    const QMetaObject* metaObject = m_object->metaObject();
    // The index is -1 for a dynamic property. It has no declared type to convert to, so the text
    // itself is stored.
    const int propertyIndex = metaObject->indexOfProperty(propertyName.constData());
    if (propertyIndex >= 0) {
        // A text that does not convert to the property's type leaves the object as it is.
        const QMetaType type = metaObject->property(propertyIndex).metaType();
        // The text "42" becomes the integer 42 for an int property, while "abc" fails to convert
        // and ends the call. A property declared as QVariant accepts the string as it is.
        if (type.isValid() && type != QMetaType::fromType<QVariant>() && type != value.metaType()
            && !value.convert(type))
            return;
    }
    // The result is not checked, so a property without a setter keeps its value. The cell shows
    // the typed text until the next fillProperties.
    m_object->setProperty(propertyName.constData(), value);
}

void QObjectBrowserControl::keyPressEvent(QKeyEvent* event)
{
    // Inside the browser's window the inspector is a pane, not a dialog: the Escape key must not hide it.
    if (!isWindow() && event->matches(QKeySequence::Cancel)) {
        // An ignored key event travels on to the parent widget, so the surrounding window can
        // still react to it.
        event->ignore();
        return;
    }
    // As a window of its own the inspector keeps the usual dialog keys, including Escape to close.
    QDialog::keyPressEvent(event);
}
