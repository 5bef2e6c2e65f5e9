#pragma once

#include <QFont>
#include <QPair>
#include <QProxyStyle>
#include <QString>

class HoverButton;

// The application style: a proxy over "Fusion" that paints push buttons, group boxes, scroll bars,
// menus and tool bars in the named colours of the colour scheme, takes its sizes from the metric
// manager, and colours buttons and dialog title bars when they are polished. Its constructor
// registers the style sheets of the standard controls ("VLMQLineEdit", "VLMQLineEditTable",
// "VLMQComboBox", "VLMQComboBoxTable", "VLMQScrollBar").
//
// Beside the style stands the application's font list: eleven fonts built from the [Fonts] settings,
// handed out by index (0/1 heading 1 regular and bold, 2/3 heading 2, 4/5 heading 3, 6/7 body text,
// 8/9/10 small text at 400, 500 and bold). Font 6 is the application font.
class StyleVLM : public QProxyStyle
{
public:
    StyleVLM();
    ~StyleVLM() override;

    // Takes the radii from the scaled semantic sizes "RadiusGroupBox" and "RadiusButton"; runs again
    // on every scale change.
    void reloadRadii();
    int radiusGroupBox() const { return m_radiusGroupBox; }
    int radiusButton() const { return m_radiusButton; }

    // Builds the font list from [Fonts] and makes font 6 the application font.
    static void setApplicationFonts();
    // The same under the name the hub's start-up uses; it sets no style sheet.
    static void setApplicationStyleSheet() { setApplicationFonts(); }
    // A copy of the font at the index; a default font for an index outside 0 to 10 or before
    // setApplicationFonts.
    static QFont font(int index);
    static QFont createFont(int pixelSize, int weight);
    // (family, weight) for a weight; with [Fonts] WeightVariants set, 500, 600 and 700 are the
    // families "<family> Medium", "<family> SemiBold" and "<family> Bold" at weight 400.
    static QPair<QString, int> fontFace(int weight);
    // [Fonts] BoldWeight snapped to 400 ... 900.
    static int boldWeight();
    static int boldAdjust();
    static QString colorSuffix(bool readOnly, bool enabled, bool active, bool withActiveSuffix);
    static HoverButton* createChipButton(const QString& text, QWidget* parent);

    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
        const QWidget* widget) const override;
    int pixelMetric(
        PixelMetric metric, const QStyleOption* option = nullptr, const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(
        ContentsType type, const QStyleOption* option, const QSize& size, const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
        QStyleHintReturn* returnData = nullptr) const override;

private:
    void registerStylesheets();
    void drawPushButton(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void drawGroupBoxFrame(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void drawScrollBar(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const;

    int m_radiusGroupBox = 0;
    int m_radiusButton = 0;
};
