/*
 * Holds the data of one layout job: which print description to lay out, for which person and data
 * node, over which pages and with which numbering. A RenderUnit owns a copy of its context and
 * strings, so it stays valid after the arguments passed in are gone. The constructor leaves page
 * range and numbers at their markers, and the setters then store values unchecked. Equality
 * compares the whole state, context included.
 */
#include "renderunit.h"

namespace PeQt {

// Form number -1 sets this empty context apart from one made for a person, which starts at form 1.
RenderUnitContext::RenderUnitContext()
    : m_person(NoPerson)
    , m_formNum(-1)
{ }

RenderUnitContext::RenderUnitContext(Person person)
    : m_person(person)
    , m_formNum(1)
{ }

RenderUnitContext::RenderUnitContext(Person person, int formNum, const QString& contextNodeName)
    : m_person(person)
    , m_formNum(formNum)
    , m_contextNodeName(contextNodeName)
{ }

RenderUnitContext::RenderUnitContext(const RenderUnitContext& other) = default;
RenderUnitContext& RenderUnitContext::operator=(const RenderUnitContext& other) = default;
RenderUnitContext::~RenderUnitContext() = default;

bool RenderUnitContext::operator==(const RenderUnitContext& other) const
{
    return m_person == other.m_person && m_formNum == other.m_formNum && m_contextNodeName == other.m_contextNodeName;
}

// LAST_PAGE and INVALID_PAGE_NUM are both -1, so only the field that holds the value tells which
// is meant.
const int RenderUnit::FIRST_PAGE = 1;
const int RenderUnit::LAST_PAGE = -1;
const int RenderUnit::INVALID_PAGE_NUM = -1;

// A new unit runs from page 1 to LAST_PAGE. As that is -1, the end can be smaller than the start,
// and code that counts through the range has to test for it first.
RenderUnit::RenderUnit(const RenderUnitContext& context, const QString& frbFileName, const QString& displayName)
    : m_context(context)
    , m_frbFileName(frbFileName)
    , m_displayName(displayName)
    , m_startPage(FIRST_PAGE)
    , m_endPage(LAST_PAGE)
    , m_docPageNum(INVALID_PAGE_NUM)
    , m_formPageNum(INVALID_PAGE_NUM)
    , m_isFirstUnit(false)
{ }

RenderUnit::RenderUnit(const RenderUnit& other) = default;
RenderUnit& RenderUnit::operator=(const RenderUnit& other) = default;
RenderUnit::~RenderUnit() = default;

void RenderUnit::setPageRange(int first, int last)
{
    m_startPage = first;
    m_endPage = last;
}

void RenderUnit::setAdjustment(const QPoint& adjustment)
{
    m_adjustment = adjustment;
}

void RenderUnit::setDocPageNum(int number)
{
    m_docPageNum = number;
}

void RenderUnit::setFormPageNum(int number)
{
    m_formPageNum = number;
}

void RenderUnit::setIsFirstUnit(bool first)
{
    m_isFirstUnit = first;
}

// The display name counts too: two units for the same file and pages but with different titles are
// unequal.
bool RenderUnit::operator==(const RenderUnit& other) const
{
    return m_context == other.m_context && m_frbFileName == other.m_frbFileName && m_displayName == other.m_displayName
        && m_startPage == other.m_startPage && m_endPage == other.m_endPage
        && m_adjustment.x() == other.m_adjustment.x() && m_adjustment.y() == other.m_adjustment.y()
        && m_docPageNum == other.m_docPageNum && m_formPageNum == other.m_formPageNum
        && m_isFirstUnit == other.m_isFirstUnit;
}

} // namespace PeQt
