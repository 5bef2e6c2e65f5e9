/*
 * Lays out render units one after another through m_printInterface and then has m_pages wrap the
 * resulting pages for Qt. Around each unit the page count of the layout result is read, and
 * RenderUnitLayouted reports the unit with its first and last page. m_pages is filled only after
 * the loop, so a slot called by that signal does not find the new pages there yet. A failed unit
 * ends an RTF layout, whereas doLayout carries on with the next one.
 */
#include "layoutengine.h"

#include "crossplatformapi.h"
#include "renderingdeviceqt.h"
#include "stringfunctions.h"

namespace PeQt {

ILayoutEngine::~ILayoutEngine() = default;

// Both codes are negative, so a caller can tell them from a page count.
const int LayoutEngine::ERR_INVALID_ARGS = -1;
const int LayoutEngine::ERR_RENDER_FAILED = -2;

LayoutEngine::LayoutEngine(QObject* parent)
    : QObject(parent)
    , m_printInterface(nullptr)
    , m_debugMode(false)
{
    setObjectName(QStringLiteral("LayoutEngine"));
    // A queued connection can carry a RenderUnit only if its type is registered.
    qRegisterMetaType<PeQt::RenderUnit>("PeQt::RenderUnit");
}

LayoutEngine::~LayoutEngine() = default;

void LayoutEngine::setRootNode(Node* root)
{
    m_printInterface.setRootNode(root);
}

PrintInterface::RunTimeVars LayoutEngine::runTimeVars(const RenderUnit& unit, const LayoutEngineOptions& options)
{
    const RenderUnitContext& context = unit.getRenderUnitContext();
    PrintInterface::RunTimeVars vars;
    vars.formNumber = context.getFormNum();
    vars.person = context.getPerson() == RenderUnitContext::Person1 ? 1 : 0;
    // Two flags carry the image mode: NoImages gives imageMode 0 and imageModeNot2 1,
    // PreviewImages gives 1 and 0, and another mode gives 1 and 1.
    vars.imageMode = options.imageMode != LayoutEngineOptions::NoImages ? 1 : 0;
    vars.boldFontInForm = options.boldFontInForm ? 1 : 0;
    vars.imageModeNot2 = options.imageMode != LayoutEngineOptions::PreviewImages ? 1 : 0;
    vars.contextNodeName = StringFunctions::toCp1252(context.getContextNodeName());
    vars.fillGridBox = options.fillGridBox ? 1 : 0;
    vars.fillGridBoxSecond = options.fillGridBox ? 1 : 0;
    return vars;
}

int LayoutEngine::doLayout(
    const QList<RenderUnit>& units, const LayoutEngineOptions& options, RenderingDeviceQt& device)
{
    m_pages.setLayoutedPages(nullptr, false);
    int total = 0;
    int offset = 0;
    for (qsizetype index = 0; index < units.size(); ++index) {
        const RenderUnit& unit = units.at(index);
        const QByteArray fileName = unit.getFrbFileName().toLatin1();
        // Leaves m_pages empty, even if earlier units were laid out and signalled.
        if (fileName.isEmpty())
            return ERR_INVALID_ARGS;
        PrintInterface::RunTimeVars vars = runTimeVars(unit, options);
        const int firstPage = index == 0 ? 0 : m_printInterface.getLayoutResult()->getPageCount();
        // Cancels the pages laid out before the job: one starting after 5 pages gets -5, and its
        // later units keep -5 until another first unit comes.
        if (unit.isFirstUnitInPrintJob())
            offset = -firstPage;
        const bool ok = m_printInterface.displayPrintPage(
            fileName.constData(), &device, &vars, index == 0, unit.getStartPage(), unit.getEndPage(), offset);
        // Outside debug mode a failure shows no message; either way the unit is still counted and
        // signalled.
        if (!ok && m_debugMode) {
            const QString text = QStringLiteral("Es ist ein Fehler aufgetreten:\n")
                + StringFunctions::fromCp1252(m_printInterface.getLastError());
            CrossPlatformApi::messageBox(text.toLatin1().constData(), "Fehler beim Rendern", 0);
        }
        total = m_printInterface.getLayoutResult()->getPageCount();
        // Page indexes are zero-based and inclusive. A unit adding 2 pages after 3 reports 3 and
        // 4; one adding none reports 3 and 2, a last page below the first.
        emit RenderUnitLayouted(unit, firstPage, total - 1);
    }
    m_pages.setLayoutedPages(m_printInterface.getLayoutResult(), options.renderForPrinter);
    return total;
}

int LayoutEngine::doRtfLayout(
    const QList<RenderUnit>& units, const LayoutEngineOptions& options, RenderingDeviceQt& device)
{
    int sum = 0;
    for (const RenderUnit& unit : units) {
        PrintInterface::RunTimeVars vars = runTimeVars(unit, options);
        const QByteArray fileName = unit.getFrbFileName().toLatin1();
        PrintInterface::RenderFileInfo info;
        // info only points to fileName, device and vars, so these must outlive the renderFile
        // call.
        info.fileName = fileName.constData();
        info.device = &device;
        info.vars = &vars;
        info.append = true;
        info.flag = true;
        info.number = 1;
        const int firstPage = m_printInterface.getLayoutResult()->getPageCount();
        // Returns before m_pages is touched, so it keeps the pages it had.
        if (!m_printInterface.renderFile(info))
            return ERR_RENDER_FAILED;
        sum += m_printInterface.getLayoutResult()->getPageCount();
        emit RenderUnitLayouted(unit, firstPage, sum - 1);
    }
    m_pages.setLayoutedPages(m_printInterface.getLayoutResult(), options.renderForPrinter);
    return sum;
}

} // namespace PeQt
