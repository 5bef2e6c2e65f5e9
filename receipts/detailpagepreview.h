#pragma once

#include "dcpreviewmanager.h"
#include "detailpage.h"

class DcDocAsset;
class DcDocBeleg;
class HoverButton;
class QLabel;
class QStackedWidget;

// The file panel inside the receipt page: the preview of the receipt's file with buttons to open
// it externally and to delete it, or, for a receipt without a file, "Datei auswählen" to import one.
class DetailPagePreview : public DetailPage
{
    Q_OBJECT

public:
    // The largest file that can be imported.
    static constexpr qint64 MaxFileSize = 104857600;

    explicit DetailPagePreview(BelegManager* manager);
    ~DetailPagePreview() override;

    void loadStyleSheet() override { }
    void setDocuments(const QList<DcDocument*>& documents) override;
    void detachDocuments() override;
    bool refreshPage() override;
    bool saveIfModified() override { return true; }

    void importFile(const QString& path);
    // Checks the size limit with its message; true when the file may be imported.
    bool checkFileSize(const QString& path);
    void updatePreview();

    DcDocBeleg* receipt() const { return m_receipt; }
    DcDocAsset* asset() const { return m_asset; }
    bool hasFile() const { return m_hasFile; }

public Q_SLOTS:
    void selectFile();
    void toggleMinMax() { }
    void openExternal();
    void nextPage() { }
    void prevPage() { }
    void deleteAsset();
    void notifyPreviewReady(const QString& uuid, DcPreviewManager::PreviewType previewType);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupUi();
    void showImage(const QPixmap& pixmap);

    DcPreviewManager::PreviewType m_previewType = DcPreviewManager::PreviewType(0);
    bool m_hasFile = false;
    DcDocBeleg* m_receipt = nullptr;
    DcDocAsset* m_asset = nullptr;
    QWidget* m_panel = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_previewContainer = nullptr;
    HoverButton* m_addFile = nullptr;
    HoverButton* m_minMax = nullptr;
    HoverButton* m_openExternal = nullptr;
    HoverButton* m_prev = nullptr;
    HoverButton* m_next = nullptr;
    HoverButton* m_delete = nullptr;
};
