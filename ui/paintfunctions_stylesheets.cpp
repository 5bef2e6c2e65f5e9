/*
 * Gives line edits and combo boxes their style sheets from StylesheetManager.
 * applyInputStyleSheets picks the objects, and applyInputStyleSheet offers each one to the line
 * edit function first and to the combo box function if that declines.
 */
#include "paintfunctions.h"

#include "stylesheetmanager.h"

#include <QComboBox>
#include <QLineEdit>

void applyInputStyleSheets(QObject* root, bool recursive)
{
    if (!root)
        return;
    if (!recursive) {
        applyInputStyleSheet(root);
        return;
    }
    const QList<QWidget*> widgets = root->findChildren<QWidget*>(Qt::FindChildrenRecursively);
    for (QWidget* widget : widgets)
        applyInputStyleSheet(widget);
}

void applyInputStyleSheet(QObject* object)
{
    if (!applyLineEditStyleSheet(object))
        applyComboBoxStyleSheet(object);
}

bool applyLineEditStyleSheet(QObject* object)
{
    auto* lineEdit = qobject_cast<QLineEdit*>(object);
    if (!lineEdit)
        return false;
    // An editable combo box is the parent of its line edit. Returning true without setting a sheet
    // marks the object as dealt with, so the combo box function is not tried.
    if (qobject_cast<QComboBox*>(lineEdit->parent()))
        return true;
    lineEdit->setStyleSheet(StylesheetManager::instance()->stylesheet(QStringLiteral("VLMQLineEdit")));
    return true;
}

bool applyComboBoxStyleSheet(QObject* object)
{
    auto* comboBox = qobject_cast<QComboBox*>(object);
    if (!comboBox)
        return false;
    comboBox->setStyleSheet(StylesheetManager::instance()->stylesheet(QStringLiteral("VLMQComboBox")));
    return true;
}
