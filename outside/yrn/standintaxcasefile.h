#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

class QIODevice;

// The stand-in tax-case file: the few values that the hub and its dialogs read from a tax-case file,
// in a small text format of our own. Tests, benchmarks and the demo data write their files through
// this one class; QuickViewInfo and YRNDataFileInfo read them.
//
// Format (UTF-8 text, lines end in LF; CR LF is accepted):
//
//     VLMSTANDIN 2
//     [QuickView]
//     DisplayID=Max Mustermann
//     Firmenname=Muster GmbH
//     Steuernummer=12/345/67890
//     Kommentar=Erstellt im Januar
//     ElsterTransferTime=05.04.2023 10:15:00
//     ElsterBescheidTime=20.06.2023 08:00:00
//     [DataFileInfo]
//     Person=Max Mustermann
//     Kommentar=Belege fehlen noch
//     [Ende]
//
// - The first line must be exactly "VLMSTANDIN 2" or "VLMSTANDIN 1"; a file that starts otherwise is
//   unreadable. Version 2 (what toBytes writes) ends with the line "[Ende]": a file without it was cut
//   off and is unreadable. Version 1 files have no end line and are read as they are.
// - Section [QuickView] holds the summary items, [DataFileInfo] the data-file values; both are optional,
//   other sections are ignored. Keys compare exactly; the later of two equal keys wins.
// - A line "key=value" splits at its first "="; lines without "=" are ignored. Values keep their blanks.
//   In values a backslash is written "\\", a line break "\n" and a carriage return "\r".
// - Times are written "dd.MM.yyyy hh:mm:ss".
// - A file larger than maximumSize bytes is not read (it counts as unreadable); of a stream only the
//   first maximumSize bytes are read.
class StandinTaxCaseFile
{
public:
    static constexpr qint64 maximumSize = 1024 * 1024;

    // The first line that toBytes writes.
    static QByteArray formatMarker();
    static QString quickViewSection();
    static QString dataFileInfoSection();
    static QString timeFormat();

    QMap<QString, QString> quickView() const { return m_quickView; }
    QString quickViewItem(const QString& key) const { return m_quickView.value(key); }
    bool hasQuickViewItem(const QString& key) const { return m_quickView.contains(key); }
    void setQuickViewItem(const QString& key, const QString& value);
    // Written in the time format; an invalid time leaves the item out.
    void setQuickViewTime(const QString& key, const QDateTime& time);

    QMap<QString, QString> dataFileInfo() const { return m_dataFileInfo; }
    QString dataFileValue(const QString& key) const { return m_dataFileInfo.value(key); }
    bool hasDataFileValue(const QString& key) const { return m_dataFileInfo.contains(key); }
    void setDataFileValue(const QString& key, const QString& value);

    // Replaces the content by what the device holds; false (content empty) when it is no stand-in file.
    bool read(QIODevice* device);
    bool readFile(const QString& path);
    QByteArray toBytes() const;
    // Writes the file atomically; false with errorString set when that fails.
    bool writeFile(const QString& path, QString* errorString = nullptr) const;

private:
    QMap<QString, QString> m_quickView;
    QMap<QString, QString> m_dataFileInfo;
};
