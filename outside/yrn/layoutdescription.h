#pragma once

#include "printinterfacetypes.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

// Our own print-description format ("FRB" files) for the print interface stand-in: one JSON
// object (UTF-8) describing pages and their items. Sizes are in 10 micrometre units.
//
//   {
//     "form": false,                       pages are printed over a form picture
//     "pages": [ {
//         "orientation": "portrait",       or "landscape"
//         "explicitlyEmpty": false,        the page is empty on purpose
//         "editTable": -1,                 index of the edit table among the root node's children
//         "embeddedForm": false,
//         "items": [ ... ]
//     } ]
//   }
//
// Every item has "type" and "rect" ([x1, y1, x2, y2], 0 <= x1 <= x2 <= 1000000, the same for y).
// Optional for all: "color" ("#RRGGBB" or "none", default black), "repeat" (true: also on every
// continuation page of the page's flowing text box), "debug" ({"source": file, "line": n,
// "stack": [{"text": t, "source": file, "line": n}]}).
//   "text", "weblink": "text", "font" ("Arial"), "size" (tenths of a point, 100), "weight" (code:
//       1/3 light, 4 normal, 7 bold, 8/9 black), "italic", "underline", "singleLine", "clipped",
//       "align" ("left", "center", "right", "decimal"), "valign" ("top", "center", "bottom"),
//       "rotation", "link" (the text acts as a link), "padding", "decimalOffset", "background"
//       ("#RRGGBB" or "none", default none), "fit" ("text": the height becomes that of the text,
//       "line": that of one line), "flow" (true: the text flows over as many pages as it needs,
//       split by the rendering device; at most one such box per page), "continueRect" (its box on
//       the continuation pages, default "rect"), "breakAt" ("line" or "paragraph").
//   "line": "lines" (1), "thickness" (10), "topPadding", "bottomPadding", "fontSize" (100).
//   "picture": "file" (name below the program's "frw" folder), "formPicture" (bool).
//   "hover": "target" (navigation target handed to the host).
//   "editable": "key", "checkBox", "pixelSize", "flag".
//
// Texts may hold placeholders: "{Person/Name}" is the value of that node path, looked up below
// the context node first and then below the root node (a number selects a table row, from 1);
// "{page}" is the printed page number (page number in the whole result plus the offset),
// "{form}" the form number and "{person}" the person (0 or 1). Placeholders may nest
// ("{Personen/{Auswahl}/Name}"); values are inserted as they are, never read as placeholders.
// "{{" and "}}" stand for the braces themselves. A path naming no node gives an empty text.
class LayoutDescription
{
public:
    struct Item
    {
        int type = 0; // PrintableItem::ItemType
        PI_Rect rect;
        unsigned int color = 0;
        bool repeat = false;
        bool hasDebug = false;
        std::string debugSource;
        int debugLine = 0;
        struct StackEntry
        {
            std::string text;
            std::string source;
            int line = 0;
        };
        std::vector<StackEntry> debugStack;

        QString text; // text, web link; key of an editable field; picture file name
        std::string fontName = "Arial";
        int fontSize = 100;
        int weight = 4;
        unsigned char styleFlags = 0;
        unsigned char alignment = 1;
        int rotation = 0;
        bool link = false;
        int padding = 0;
        int decimalOffset = 0;
        unsigned int background = 0xFFFFFFFF;
        enum Fit
        {
            NoFit,
            FitText,
            FitLine
        } fit
            = NoFit;
        bool flow = false;
        PI_Rect continueRect;
        PI::E_BoxBreakBehav breakAt = PI::BreakAnyLine;

        int lines = 1;
        int thickness = 10;
        int topPadding = 0;
        int bottomPadding = 0;

        bool formPicture = false;
        std::string target;
        bool checkBox = false;
        int pixelSize = 353;
        bool flag = false;
    };

    struct Page
    {
        PI::PageOrientation orientation = PI::Portrait;
        bool explicitlyEmpty = false;
        int editTable = -1;
        bool embeddedForm = false;
        std::vector<Item> items;
    };

    // Reads the description; false with a German error text when it is no valid description.
    bool parse(const QByteArray& json, const QString& fileName);
    // Reads the file; false with a German error text when it is missing, unreadable or invalid.
    // The pages of the last few files read are kept with their bytes: a file read again with the
    // same bytes is not parsed again.
    bool load(const QString& path, const QString& displayName);

    QString errorString() const { return m_error; }
    bool isForm() const { return m_form; }
    const std::vector<Page>& pages() const;

private:
    bool fail(const QString& error);

    bool m_form = false;
    std::shared_ptr<const std::vector<Page>> m_pages;
    QString m_error;
};
