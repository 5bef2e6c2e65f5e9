#pragma once

#include <QImageIOHandler>

#include <memory>

class QPdfDocument;

// Reads a PDF as a sequence of images, one per page, rendered at 150 dots per inch. Pages whose
// picture would be larger than 8000 pixels on a side are rendered smaller.
class PdfImageHandler : public QImageIOHandler
{
public:
    PdfImageHandler();
    ~PdfImageHandler() override;

    bool canRead() const override;
    bool read(QImage* image) override;
    int imageCount() const override;
    int currentImageNumber() const override;
    bool jumpToImage(int imageNumber) override;
    bool jumpToNextImage() override;
    bool supportsOption(ImageOption option) const override;
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant& value) override;

    // True when the device's next bytes look like a PDF file.
    static bool canRead(QIODevice* device);
    // Loads the whole PDF of the device into document; false when it is no readable PDF. The device
    // is read from its current position; it need not be open.
    static bool loadDocument(QIODevice* device, QPdfDocument& document);
    static constexpr int dotsPerInch = 150;
    static constexpr int maximumSide = 8000;

private:
    bool ensureLoaded() const;
    QSize pagePixelSize(int page) const;

    mutable std::unique_ptr<QPdfDocument> m_document;
    mutable bool m_loadTried = false;
    int m_currentPage = 0;
    QSize m_scaledSize;
};
