#pragma once

#include <QIcon>
#include <QPalette>
#include <QPushButton>

// The push button of the whole hub. It paints itself as a rounded box whose colours come from its
// palette by state: the Inactive group normally, the Active group under the mouse, the Disabled group
// when disabled; Shadow and Light while pressed; the checked palette while checked. It lays out an
// icon, a text and a second icon side by side (orientation 1) or stacked top to bottom.
//
// The type property is read by the application style, which gives buttons of type 1 the secondary
// and of type 2 the primary colours.
class HoverButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(int type READ type WRITE setType)

public:
    explicit HoverButton(QWidget* parent = nullptr);
    HoverButton(const QString& text, QWidget* parent = nullptr);
    HoverButton(const QString& text, int type, QWidget* parent = nullptr);

    // A radius that was never set paints as 0.
    void setCornerRadius(int radius);
    void setCornerDiameter(int diameter);
    int cornerRadius() const;
    bool hasCornerRadius() const { return m_cornerRadius != -1; }

    void setBorderWidth(double width);
    double borderWidth() const { return m_borderWidth; }

    void setCheckedPalette(const QPalette& palette);
    QPalette checkedPalette() const { return m_checkedPalette; }

    // With adoptSize the button's icon size becomes the first available size of the icon.
    void setIcon(const QIcon& icon, bool adoptSize);
    using QPushButton::setIcon;
    void setSecondIcon(const QIcon& icon, bool adoptSize);
    QIcon secondIcon() const { return m_secondIcon; }

    void setContentAlignment(int alignment);
    int contentAlignment() const { return m_contentAlignment; }
    // 1: icon, text and second icon side by side; any other value: stacked.
    void setOrientation(int orientation);
    int orientation() const { return m_orientation; }
    // 0: the content block is as large as its parts; 1 or 2: it fills the button along the
    // orientation and the text goes to the end opposite the first (1) or second (2) icon.
    void setFillMode(int mode);
    int fillMode() const { return m_fillMode; }
    void setSpacing(int spacing);
    int spacing() const { return m_spacing; }
    void setShowMenuIndicator(bool show);
    bool showMenuIndicator() const { return m_showMenuIndicator; }

    void setType(int type);
    int type() const { return m_type; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void initialize(int type);
    QSize textSize() const;
    QSize contentSize() const;
    void adoptIconSize(const QIcon& icon);

    int m_cornerRadius = -1;
    double m_borderWidth = 1.0;
    QPalette m_checkedPalette;
    QIcon m_secondIcon;
    int m_fillMode = 0;
    int m_type = 0;
    int m_spacing = 4;
    int m_contentAlignment = Qt::AlignCenter;
    int m_orientation = 1;
    bool m_showMenuIndicator = true;
};
