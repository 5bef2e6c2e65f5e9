#pragma once

#include "pdfplugincontract.h"

#include <QDeadlineTimer>
#include <QtGlobal>

class QThread;

// The memory the receipt manager's pictures may take at once, shared by every road that decodes a
// receipt's file (the import, the previews on the thread pool, the print) in this process. A road
// takes its share before it decodes and gives it back when the picture is drawn; a share that does
// not fit waits until others have given theirs back, so previews made at the same time take their
// turn instead of running together. Waiting shares are served in the order they were asked for: one
// asked later waits behind them even where it would fit, so an import that needs the whole budget
// is served while previews keep coming. A share waits at most until the deadline of the look it
// serves: a look waiting behind another that takes long (a page on a busy computer) tells so in its
// own time instead of waiting as long as the other does.
//
// Qt's image reader refuses to allocate more than one process-wide number (128 MiB by default). It
// keeps that default while no share is held; while shares are held it is raised to the largest
// picture they decode and put back when the last share goes. A picture that is not a receipt's and
// is decoded on another thread at that moment must not rely on the number: such a road judges the
// size its header tells itself (see `DynamicBanner`).
class PictureBudget
{
public:
    // All shares together; a share asking for more waits until it is alone and then takes it all. The
    // PDF plug-in's page helpers take theirs from a ledger of the same size.
    static constexpr qint64 totalBytes = PdfPluginContract::pictureBudgetBytes;

    // A held share; given back when destroyed. Move-only.
    class Share
    {
    public:
        Share() = default;
        Share(Share&& other) noexcept;
        Share& operator=(Share&& other) noexcept;
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;
        ~Share();

        qint64 bytes() const { return m_bytes; }
        // Whether it was taken: not where the deadline passed before it fitted.
        bool isHeld() const { return m_held; }

    private:
        friend class PictureBudget;
        void release();
        qint64 m_bytes = 0;
        int m_readerMegabytes = 0;
        // The thread that took the share; a share may be given back on another.
        QThread* m_thread = nullptr;
        bool m_held = false;
    };

    // Waits until bytes (at most totalBytes) are free and every share asked for before has been
    // served, and takes them; while the share is held Qt's readers may allocate decodeBytes for one
    // picture. Gives up where deadline passes first: the share is not held, and those that waited
    // behind it move up. Any thread; a thread that holds a share already takes another at once, before
    // those who wait (they may wait for the share it holds).
    static Share take(qint64 bytes, qint64 decodeBytes, const QDeadlineTimer& deadline);
    // What the shares now held take together.
    static qint64 bytesInUse();
    // How many takers wait for their share.
    static int waitingCount();
    // Qt's own allocation limit in MiB, as it was before any share was taken: the number every decode
    // that is not a receipt's picture is judged by.
    static int defaultReaderMegabytes();
};
