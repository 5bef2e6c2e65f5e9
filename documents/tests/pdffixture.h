#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QList>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QStringList>

// Writes a PDF whose pages are filled with the given colours and carry the given texts.
inline bool writeTestPdf(const QString& path, const QList<QColor>& colours, const QStringList& texts = {})
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    QPainter painter(&writer);
    if (!painter.isActive())
        return false;
    for (qsizetype page = 0; page < colours.size(); ++page) {
        if (page > 0)
            writer.newPage();
        painter.fillRect(QRect(0, 0, writer.width(), writer.height()), colours.at(page));
        if (page < texts.size()) {
            painter.setPen(Qt::black);
            QFont font = painter.font();
            font.setPointSize(14);
            painter.setFont(font);
            painter.drawText(QPoint(40, 80), texts.at(page));
        }
    }
    return painter.end();
}

// Lets the image reader find the stand-in PDF plug-in of the build before Qt's own plug-ins.
inline void useBuildPlugins()
{
#ifdef FINORA_PLUGIN_DIR
    QCoreApplication::addLibraryPath(QStringLiteral(FINORA_PLUGIN_DIR));
#endif
}
