#pragma once

#include "dcpreviewmanager.h"

#include <QObject>
#include <QRunnable>
#include <QSize>
#include <QString>

// One preview job. It is made in the GUI thread, runs on a pool thread and announces a made preview
// by previewGenerated; afterwards it deletes itself through the GUI thread's event loop, never in the
// pool. A job touches nothing but its own members and files.
class PreviewGenerator : public QObject, public QRunnable
{
    Q_OBJECT

public:
    PreviewGenerator(const QString& uuid, DcPreviewManager::PreviewType type, QSize size);
    ~PreviewGenerator() override;

    void run() override;
    // Makes the preview; false when there is nothing to announce.
    virtual bool generate() = 0;

    QString uuid() const { return m_uuid; }
    DcPreviewManager::PreviewType previewType() const { return m_previewType; }
    QSize previewSize() const { return m_previewSize; }

signals:
    void previewGenerated(QString uuid, DcPreviewManager::PreviewType previewType);

private:
    QString m_uuid;
    DcPreviewManager::PreviewType m_previewType;
    QSize m_previewSize;
};
