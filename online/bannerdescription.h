#pragma once

#include <QColor>
#include <QDate>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class BannerDescription;
class DynamicBanner;
class QObject;
class QThreadPool;

// Relevance factor of one banner, in percent; owned by its banner.
class BannerCondition
{
public:
    enum Kind
    {
        DateRange = 1,
        MetaInfo = 3,
        DisabledByUser = 4
    };

    BannerCondition(BannerDescription* owner, int kind, int trueRelevance, int falseRelevance);
    virtual ~BannerCondition();
    int relevance() const { return evaluate() ? m_trueRelevance : m_falseRelevance; }
    int kind() const { return m_kind; }
    virtual bool evaluate() const = 0;

protected:
    BannerDescription* m_owner;

private:
    int m_kind;
    int m_trueRelevance;
    int m_falseRelevance;
};

// Holds from the first to the last day (both inclusive; a null date leaves that side open).
class BannerConditionDateRange : public BannerCondition
{
public:
    BannerConditionDateRange(
        BannerDescription* owner, int trueRelevance, int falseRelevance, const QDate& from, const QDate& until);
    bool evaluate() const override;

private:
    QDate m_from;
    QDate m_until;
};

// Compares a meta-information value of the banner list with the condition's value.
class BannerConditionMetaInfo : public BannerCondition
{
public:
    enum MatchType
    {
        OneOf = 1,
        Equal = 2,
        GreaterThan = 3,
        LessThan = 4
    };
    BannerConditionMetaInfo(BannerDescription* owner, int trueRelevance, int falseRelevance, const QString& key,
        const QString& value, int matchType);
    bool evaluate() const override;

private:
    QString m_key;
    QString m_value;
    int m_matchType;
};

// The user closed the banner: relevance 0.
class BannerConditionDisabledByUser : public BannerCondition
{
public:
    explicit BannerConditionDisabledByUser(BannerDescription* owner);
    bool evaluate() const override { return true; }
};

// The picture of an image banner: where it comes from, the page a click opens and its cache file.
// The pixmap is loaded from the cache file the first time it is asked for; a failed load is tried
// again at the next request (a PDF whose helper ended or could not be started, or that the computer
// was too busy to draw, too), except for a
// PDF whose page was refused (where a receipt's road refuses it: PdfPluginContract::verdictOf): that
// one is not drawn again in this process until the file's bytes change (each try would cost the
// helper's whole bound again).
class BannerImage
{
public:
    BannerImage();
    ~BannerImage();
    BannerImage(const BannerImage&) = delete;
    BannerImage& operator=(const BannerImage&) = delete;

    QUrl imageUrl;
    QUrl actionUrl; // empty: no action
    QString localPath;

    // The picture at localPath, decoded the first time it is asked for; null when it is missing,
    // damaged or too large. A PDF's page is drawn beside the window's thread, which waits for it at
    // most windowWaitMilliseconds: a page not drawn by then is null now and taken at a later request
    // (whenDrawn() tells when); a page that was refused is not tried again (isRefused()), one that was
    // not drawn for another reason is drawn anew at the request after the one that found it undrawn.
    QPixmap pixmap();
    static constexpr int windowWaitMilliseconds = 50;
    // As pixmap(), waiting at most waitMilliseconds for a PDF's page being drawn (0: not at all).
    QPixmap pixmap(int waitMilliseconds);
    // Whether a PDF's page is being drawn for the pixmap still.
    bool isDrawing() const;
    // Whether the PDF's page was refused: it is not drawn again (a picture fetched anew may be).
    bool isRefused() const { return m_settled && m_pixmap.isNull(); }
    // Where a PDF's page is being drawn for the pixmap: done is called on the window's thread once the
    // page is drawn or refused (pixmap() then answers at once), unless context is gone by then. False
    // where nothing is being drawn, and done is not called.
    bool whenDrawn(QObject* context, std::function<void()> done);
    // Whether a PDF of these bytes had its page refused in this process: it is not drawn again.
    static bool wasRefused(const QByteArray& bytes);
    // The thread banner PDFs are drawn on, one after another: beside the window, and never many at
    // once beside a receipt's pages.
    static QThreadPool* drawingThread();
    // Whether the bytes are a PDF's.
    static bool isPdf(const QByteArray& bytes);

    // The most bytes a banner's picture file may have; a download beyond it is stopped.
    static constexpr qint64 largestFileBytes = 4 * 1024 * 1024;
    // The most memory its decoded picture may take: Qt's own default for its image reader, whatever the
    // reader's limit is now (a receipt's picture decoded on another thread may have raised it).
    static qint64 largestPictureBytes();
    // Decodes a banner's picture, judged first by the size its header tells (PictureHeader): null for no
    // picture, for one beyond largestPictureBytes() and for one whose header does not tell its size
    // truly, which are then not decoded at all. A PDF's first page counts what the PDF engine holds for
    // the pictures it is drawn from, and one whose pictures cannot be read is not decoded either.
    // refused, where given, tells whether a null picture was refused for what it is (too large, of a
    // size not told truly, a PDF page a receipt's road refuses: beyond the engine's bounds, damaged, or
    // one it would draw nothing of, whenever that is found), not merely unread this time (no picture,
    // a damaged picture file, a PDF helper that ended or could not be started).
    static QImage decode(const QByteArray& bytes, bool* refused = nullptr);
    // As decode(), but a PDF whose page was refused before is not drawn again, and one refused now is
    // remembered (wasRefused()); one not drawn for another reason is not. Any thread.
    static QImage decodeOnce(const QByteArray& bytes, bool* refused = nullptr);

private:
    friend class BannerDescription;
    struct Drawing;

    QPixmap m_pixmap;
    // The PDF page being drawn beside the window's thread, shared with the drawing.
    std::shared_ptr<Drawing> m_drawing;
    // Whether pixmap() took the drawing's end, the page drawn or refused: nothing is drawn any more.
    bool m_settled = false;
};

// One entry of a banner description. Owned by its DynamicBanner (or, as a clone, by whoever asked
// for it); pointers into the banner list are valid until the next load.
class BannerDescription
{
public:
    BannerDescription(DynamicBanner* owner, const QString& id);
    ~BannerDescription();
    BannerDescription(const BannerDescription&) = delete;
    BannerDescription& operator=(const BannerDescription&) = delete;

    // 2 image banner, 1 text banner, 0 neither.
    int type() const;
    // The start relevance scaled by every condition: ceil(r * c / 100) each, never below 0 and
    // held at the largest unsigned value instead of wrapping.
    unsigned int relevance() const;
    // A copy with id, colours, text and image record; no owner, no conditions, relevance 100. The copy's
    // picture is the one this entry loaded or is drawing, not loaded again.
    std::unique_ptr<BannerDescription> clone() const;

    DynamicBanner* owner = nullptr;
    QString id;
    int startRelevance = 100;
    QColor backgroundColor = Qt::transparent;
    QColor foregroundColor = Qt::black;
    QString text;
    std::unique_ptr<BannerImage> image;
    std::vector<std::unique_ptr<BannerCondition>> conditions;
    double weight = 0.0;
};
