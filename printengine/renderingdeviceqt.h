#pragma once

#include "irenderingdevice.h"
#include "pagelayoutqt.h"
#include "pagewrightglobal.h"

#include <QSize>
#include <QString>

namespace PeQt {

class PrintableTextItemQt;

// How a text that does not fit its box is split.
class PAGEWRIGHT_EXPORT SplitResult
{
public:
    SplitResult(const QSize& boundingRect, int splittedTextLen, int nextCharPos);
    virtual ~SplitResult();

    QSize getBoundingRect() const { return m_boundingRect; }
    int getSplittedTextLen() const { return m_splittedTextLen; }
    int getNextCharPos() const { return m_nextCharPos; }

private:
    QSize m_boundingRect;
    int m_splittedTextLen;
    int m_nextCharPos;
};

// Answers the data manager's questions during a layout with Qt's text layout and image loading,
// so the layout matches what the scene later draws with the same fonts. Works in 10 micrometre
// units throughout: every scale factor is 1. GUI thread.
class PAGEWRIGHT_EXPORT RenderingDeviceQt : public IRenderingDevice
{
public:
    // 1: a text may be split after any line; 0: only where a paragraph ends.
    enum BoxSplitbehaviour
    {
        SplitAtParagraph = 0,
        SplitAnyLine = 1
    };

    explicit RenderingDeviceQt(int isRtf = 0);

    double getFactor2Match10umResolution() const override;
    double setScale(double scale) override;
    PI_Point getPageSize(PI::PageOrientation orientation) const override;
    PI_Point getTextSize(const char* text, PrintableFontItem* item, PI_Point& size) const override;
    PI_Point computeTextLineBreaks(
        const char* text, PrintableFontItem* item, std::vector<PI_TextRange>& ranges) override;
    void setRenderingMode(RenderingMode mode) override;
    PI_Point splitText(const char* text, PrintableFontItem* item, PI::E_BoxBreakBehav behaviour, int& splitLength,
        int& nextPosition, SplitBehaviour* options) const override;
    int getFontHeight(PrintableFontItem* item) const override;
    int getFontID(PrintableFontItem* item) const override;
    const char* getDefaultProportionalFont(int& size) const override;
    const char* getDefaultMonoSpaceFont(int& size) const override;
    PI_Point getPictureSize(PrintableItem* item) const override;
    bool getMinPixelSizeIn10um(double& x, double& y) const override;
    void onBeginRendering() override;
    void onEndRendering() override;
    void onRuntimeError(const char* text, E_ErrorType type) const override;
    void onOrientationChanged(PI::PageOrientation orientation) override;
    int getRuntimeErrorCount() const override;
    void setRuntimeErrorCount(int count) override;
    ~RenderingDeviceQt() override;
    // Hooks for subclasses; plain virtual functions.
    virtual void beginRenderingSignal();
    virtual void endRenderingSignal();
    virtual void runtimeErrorSignal(QString text, bool fatal) const;
    virtual void orientationChangedSignal(PageLayoutQt::Orientation orientation);

    SplitResult splitTextQt(PrintableTextItemQt* item, BoxSplitbehaviour behaviour, const QString& text) const;
    PI_Point ToPI_Size(const QSize& size) const;
    int scaleX(int x) const { return x; }
    int scaleY(int y) const { return y; }

    int get_isRtf() const { return m_isRtf; }
    int get_version() const { return m_version; }

    // The path of a picture of the layout in the picture folder "frw" under the application
    // directory of the directory symbols, where the crop rectangles of form pictures lie too;
    // empty for names that would leave that folder (absolute names, "..").
    static QString picturePath(const QString& fileName);

private:
    // A text argument: code page 1252; while the data manager lays out (between onBeginRendering
    // and onEndRendering) a leading 0xBF byte carries UTF-8 after it, as its item texts do.
    QString textArgument(const char* text) const;

    int m_runtimeErrorCount;
    int m_isRtf;
    int m_version;
    bool m_layoutRunning = false;
};

} // namespace PeQt
