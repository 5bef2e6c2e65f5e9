/*
 * Describes what to lay out as two value types: a context (person, form number, data node) and a
 * unit that combines it with a file name, page range, offset and page numbers. The context and
 * names are fixed by the constructor and change only by assigning a whole unit; the rest has
 * setters.
 */
#pragma once

#include "pagewrightglobal.h"

#include <QMetaType>
#include <QPoint>
#include <QString>

namespace PeQt {

// For whom and for which data node a print description is laid out.
class PAGEWRIGHT_EXPORT RenderUnitContext
{
public:
    // 255 means no person; the layout hands 1 on as 1 and every other value as 0.
    enum Person : int
    {
        Person0 = 0,
        Person1 = 1,
        NoPerson = 255
    };

    RenderUnitContext();
    explicit RenderUnitContext(Person person);
    RenderUnitContext(Person person, int formNum, const QString& contextNodeName);
    // Declaring the copy operations and the destructor suppresses the implicit moves, so moving a
    // context copies it.
    RenderUnitContext(const RenderUnitContext& other);
    RenderUnitContext& operator=(const RenderUnitContext& other);
    virtual ~RenderUnitContext();

    Person getPerson() const { return m_person; }
    int getFormNum() const { return m_formNum; }
    QString getContextNodeName() const { return m_contextNodeName; }

    bool operator==(const RenderUnitContext& other) const;

private:
    Person m_person;
    int m_formNum;
    QString m_contextNodeName;
};

// One print description to lay out, with its context, page range and numbering.
class PAGEWRIGHT_EXPORT RenderUnit
{
public:
    // The values are set in the .cpp file, so including code cannot use them where a compile-time
    // constant is needed, such as a case label.
    static const int FIRST_PAGE;
    static const int LAST_PAGE;
    static const int INVALID_PAGE_NUM;

    RenderUnit(const RenderUnitContext& context, const QString& frbFileName, const QString& displayName);
    RenderUnit(const RenderUnit& other);
    RenderUnit& operator=(const RenderUnit& other);
    virtual ~RenderUnit();

    // This and getFrbFileName return references into the unit, valid only while it lives and
    // changed by assigning to it; displayName returns its own QString.
    const RenderUnitContext& getRenderUnitContext() const { return m_context; }
    const QString& getFrbFileName() const { return m_frbFileName; }
    QString displayName() const { return m_displayName; }
    int getStartPage() const { return m_startPage; }
    int getEndPage() const { return m_endPage; }
    // In millimetres.
    QPoint adjustment() const { return m_adjustment; }
    // INVALID_PAGE_NUM until setDocPageNum is called; formPageNum behaves alike with its own
    // setter.
    int docPageNum() const { return m_docPageNum; }
    int formPageNum() const { return m_formPageNum; }
    bool isFirstUnitInPrintJob() const { return m_isFirstUnit; }

    void setPageRange(int first, int last);
    void setAdjustment(const QPoint& adjustment);
    void setDocPageNum(int number);
    void setFormPageNum(int number);
    void setIsFirstUnit(bool first);

    bool operator==(const RenderUnit& other) const;

private:
    RenderUnitContext m_context;
    QString m_frbFileName;
    QString m_displayName;
    int m_startPage;
    int m_endPage;
    QPoint m_adjustment;
    int m_docPageNum;
    int m_formPageNum;
    bool m_isFirstUnit;
};

} // namespace PeQt

// Lets a QVariant hold a unit. It has to stand outside the namespace and name the type in full.
Q_DECLARE_METATYPE(PeQt::RenderUnit)
