#pragma once

#include "modeinfos.h"

#include <QList>
#include <QString>
#include <QWidget>

class QBoxLayout;

// The bar of buttons for creating a new tax-case file: a menu button "Datenübernahme in..." listing
// every mode for a file taken over from an earlier one, one button per mode while there is room, and a
// menu button with the modes that got no button of their own. Whatever the user picks goes out as
// buttonClicked with the mode key, prefixed by ConvertModePrefix for a data takeover. Menu choices are
// reported after the menu has closed.
class AddNewTaxFileWidget : public QWidget
{
    Q_OBJECT

public:
    static const QString ConvertModePrefix;

    // Orientation 1 lays the buttons out vertically, any other value horizontally.
    AddNewTaxFileWidget(int orientation, bool showDataTakeover, QWidget* parent = nullptr);

    // Rebuilds all buttons for the modes; an empty list leaves the bar empty.
    void setModes(const QList<ModeInfo>& modes);

    int orientation() const { return m_orientation; }
    int maxButtons() const { return m_maxButtons; }
    bool showDataTakeover() const { return m_showDataTakeover; }

    // The number of modes that get a button of their own (the rest go to the overflow menu).
    static int ownButtonCount(int modeCount, int maxButtons, bool showDataTakeover);
    // A copy of the modes with every key preceded by ConvertModePrefix.
    static QList<ModeInfo> withConvertPrefix(const QList<ModeInfo>& modes);
    static QString htmlToolTip(const QString& text);

signals:
    void buttonClicked(const QString& mode);

public Q_SLOTS:
    void onButtonClicked(const QString& mode);

protected:
    void setupLayout();
    void addModeButton(const ModeInfo& modeInfo, const QString& styleSheet);
    void addSpacer();
    void addMenuButton(
        const QString& text, const QString& iconName, const QList<ModeInfo>& modes, int startIndex, int type);

private:
    int m_orientation = 0;
    int m_maxButtons = 4;
    bool m_showDataTakeover = false;
    QBoxLayout* m_layout = nullptr;
};
