#include "previewgenerator.h"

PreviewGenerator::PreviewGenerator(const QString& uuid, DcPreviewManager::PreviewType type, QSize size)
    : m_uuid(uuid)
    , m_previewType(type)
    , m_previewSize(size)
{
    setAutoDelete(false);
}

PreviewGenerator::~PreviewGenerator() = default;

void PreviewGenerator::run()
{
    if (generate())
        emit previewGenerated(m_uuid, m_previewType);
    // The job belongs to the GUI thread; the pool must not delete it. Nothing may touch the job
    // after this line.
    deleteLater();
}
