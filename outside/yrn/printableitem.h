#pragma once

#include "printinterfacetypes.h"

#include <memory>
#include <string>
#include <vector>

// The items of a laid-out page, as the data manager's print interface hands them out. Texts are
// code page 1252; a text whose first byte is 0xBF carries UTF-8 after that byte. Colours are
// 0x00BBGGRR (red in the low byte); 0xFFFFFFFF means no colour. The layout result owns the items.

// Where in the description an item came from: file, line and the stack of calls that made it.
class DebugInfo
{
public:
    struct StackEntry
    {
        std::string text;
        std::string sourceFile;
        int line = 0;
    };

    DebugInfo() = default;
    DebugInfo(const std::string& fileName, uint16_t lineNo, const std::vector<StackEntry>& stack = {});

    const char* getFileName() const { return m_fileName.c_str(); }
    uint16_t getLineNo() const { return m_lineNo; }
    const std::vector<StackEntry>& getStackTrace() const { return m_stack; }

private:
    std::string m_fileName;
    uint16_t m_lineNo = 0;
    std::vector<StackEntry> m_stack;
};

// Holder of an item's debug information.
class PrintDebugImplementation
{
public:
    PrintDebugImplementation() = default;
    PrintDebugImplementation(const PrintDebugImplementation& other);
    PrintDebugImplementation& operator=(const PrintDebugImplementation& other);
    virtual ~PrintDebugImplementation();

    // Null when the item has none.
    DebugInfo* getDebugInterface() const { return m_debugInfo.get(); }
    // Gives this holder a copy of the other's information when it has none yet.
    void createDebugInterfaceIfNotExists(const PrintDebugImplementation& other);
    void setDebugInfo(const DebugInfo& info);

private:
    std::unique_ptr<DebugInfo> m_debugInfo;
};

class PrintableItem : public PrintDebugImplementation
{
public:
    enum ItemType
    {
        Text = 0,
        Line = 1,
        Picture = 2,
        MouseSensi = 3,
        Editable = 4,
        Reserved = 5,
        WebLinkText = 6
    };

    explicit PrintableItem(int type);
    ~PrintableItem() override;

    int getItemType() const { return m_type; }
    PI_Rect getItemRect() const { return m_rect; }
    // Null never; an empty text is "".
    const char* getItemText() const { return m_text.c_str(); }
    unsigned int getItemColor() const { return m_color; }
    PI_ItemStyle getItemStyle() const { return m_style; }

    void setItemRect(const PI_Rect& rect) { m_rect = rect; }
    void setItemText(const std::string& text) { m_text = text; }
    const std::string& itemText() const { return m_text; }
    void setItemColor(unsigned int color) { m_color = color; }
    void setItemStyle(const PI_ItemStyle& style) { m_style = style; }

private:
    int m_type;
    PI_Rect m_rect;
    std::string m_text;
    unsigned int m_color = 0;
    PI_ItemStyle m_style;
};

// A text (type 0) or web-link text (type 6).
class PrintableFontItem : public PrintableItem
{
public:
    explicit PrintableFontItem(int type = Text);

    const char* getFontName() const { return m_fontName.c_str(); }
    int16_t getFontSize() const { return m_fontSize; }
    // Low four bits: PI::E_AlignStyle (2 centre, 3 right, 8 decimal, else left); high four bits:
    // 1 bottom, 2 vertical centre, else top.
    unsigned char getAlignment() const { return m_alignment; }
    int getRotation() const { return m_rotation; }
    bool isSensiHyperlink() const { return m_sensiHyperlink; }
    int getHorizontalPadding() const { return m_horizontalPadding; }
    int getDecimalOffset() const { return m_decimalOffset; }
    unsigned int getItemBackGroundColor() const { return m_backgroundColor; }

    void setFontName(const std::string& name) { m_fontName = name; }
    void setFontSize(int16_t size) { m_fontSize = size; }
    void setAlignment(unsigned char alignment) { m_alignment = alignment; }
    void setRotation(int rotation) { m_rotation = rotation; }
    void setSensiHyperlink(bool link) { m_sensiHyperlink = link; }
    void setHorizontalPadding(int padding) { m_horizontalPadding = padding; }
    void setDecimalOffset(int offset) { m_decimalOffset = offset; }
    void setItemBackGroundColor(unsigned int color) { m_backgroundColor = color; }

private:
    std::string m_fontName = "Arial";
    int16_t m_fontSize = 100;
    unsigned char m_alignment = PI::AlignLeft;
    int m_rotation = 0;
    bool m_sensiHyperlink = false;
    int m_horizontalPadding = 0;
    int m_decimalOffset = 0;
    unsigned int m_backgroundColor = 0xFFFFFFFF;
};

// One or more parallel lines across the item's rectangle.
class PrintItemLine : public PrintableItem
{
public:
    PrintItemLine();

    int getLinesCount() const { return m_linesCount; }
    int getLineHeight() const { return m_lineThickness; }
    int getLineThickness() const { return m_lineThickness; }
    int getTopPadding() const { return m_topPadding; }
    int getBottomPadding() const { return m_bottomPadding; }
    int16_t getFontSize() const { return m_fontSize; }

    void setLinesCount(int count) { m_linesCount = count; }
    void setLineThickness(int thickness) { m_lineThickness = thickness; }
    void setPadding(int top, int bottom)
    {
        m_topPadding = top;
        m_bottomPadding = bottom;
    }
    void setFontSize(int16_t size) { m_fontSize = size; }

private:
    int m_linesCount = 1;
    int m_lineThickness = 10;
    int m_topPadding = 0;
    int m_bottomPadding = 0;
    int16_t m_fontSize = 100;
};

// A picture; its file name (below the program's "frw" folder) is the item text. A style flags
// byte other than 0 marks the background picture of a form.
class PrintItemPicture : public PrintableItem
{
public:
    PrintItemPicture();
    const char* getFileName() const { return getItemText(); }
};

// An area that lights up under the mouse and hands its navigation target to the host.
class PrintItemMouseSensi : public PrintableItem
{
public:
    PrintItemMouseSensi();
    const std::string& getTarget() const { return m_target; }
    void setTarget(const std::string& target) { m_target = target; }

private:
    std::string m_target;
};

// A field the user fills in on the page. The item text is the key of the field's row in the
// page's edit table (key column 0, value column 1).
class PrintItemEditable : public PrintableItem
{
public:
    enum ColumnID
    {
        KeyColumn = 0,
        ValueColumn = 1
    };

    PrintItemEditable();

    // "Schluessel" for the key column, "Wert" for the value column, "" otherwise.
    static const char* getColumnName(ColumnID column);
    bool isCheckBox() const { return m_checkBox; }
    int getPixelSize() const { return m_pixelSize; }
    // Set for fields the print engine shows but treats as a second kind of field.
    bool queryFlag() const { return m_flag; }

    void setCheckBox(bool checkBox) { m_checkBox = checkBox; }
    void setPixelSize(int size) { m_pixelSize = size; }
    void setFlag(bool flag) { m_flag = flag; }

private:
    bool m_checkBox = false;
    int m_pixelSize = 353;
    bool m_flag = false;
};
