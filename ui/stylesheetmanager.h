#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QFileSystemWatcher;

// Turns the program's style-sheet texts into Qt style sheets. Texts are registered in code under a
// name or read from a style-sheet folder, and written with macros:
//   @import('file');                 the expanded style sheet of that name
//   @qivColor('name')                a colour of the colour scheme
//   @qivPixmap('name')               url() of a pixmap file of the listed pixmap managers
//   @qivPixmapAndSize('name')        the same, followed by "; width: ...px; height: ...px"
//   @qivMetricPx('name','wh')        width and/or height of a semantic size
//   " 12px" / ":12px"                pixel numbers scaled by the scale factor
//   " 12pt" / ":12pt"                point numbers scaled by the zoom alone
// A macro's name ends at the first "')". Expanded sheets are cached by name until the scale factor
// changes; stylesheetChanged then tells the windows to ask again.
class StylesheetManager : public QObject
{
    Q_OBJECT

public:
    static StylesheetManager* instance();

    QString stylesheet(const QString& name);
    // Expands a text that has no name; nothing is cached.
    QString processStylesheet(const QString& text);
    bool registerStylesheet(const QString& name, const QString& text, bool replace);
    bool setStylesheetPath(const QString& path);
    QString stylesheetPath() const { return m_folder; }
    // Appends a pixmap-manager index to the managers that the pixmap macros ask, in order.
    void appendMode(int index);
    void setFileWatching(bool enabled);
    QStringList allStylesheets();
    void merge(const StylesheetManager& other);

signals:
    void stylesheetChanged();

public Q_SLOTS:
    void clearRenderCache();

private:
    StylesheetManager();

    static QString nameKey(const QString& name);
    QString readStylesheetFile(const QString& name) const;
    QString expandMacros(const QString& text);
    QString pixmapPath(const QString& name) const;
    QSize pixmapSize(const QString& name) const;

    // Keys of both maps are case-folded: names are compared without regard to case.
    QMap<QString, QString> m_registered;
    QMap<QString, QString> m_cache;
    QString m_folder;
    QFileSystemWatcher* m_watcher = nullptr;
    QList<int> m_modes;
    // Names being expanded right now: an import of one of them is a cycle and inserts nothing.
    QSet<QString> m_expanding;
};
