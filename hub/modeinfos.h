#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// One product mode: a kind of tax-case file that the tax-return program handles, recognised by its suffix.
struct ModeInfo
{
    QString mode;
    QString productYear;
    QString name;
    QString description;
    QString suffix;
    QString convertFromPreviousVersion;
    QString convertFromSameVersion;
};

// The product modes of the current product year, read once from the mode-information ini. Lookups by key,
// display name and suffix compare without regard to case; the first mode in list order wins.
class ModeInfos : public QObject
{
    Q_OBJECT

public:
    ModeInfos(const QString& source, bool fromString, QObject* parent = nullptr);

    // "ModeInfos_<year>.ini"; an empty year takes the directory symbol PRODUCT_YEAR. Unless bare, the name
    // lies in the application directory.
    static QString iniFileName(const QString& productYear, bool bare);
    // Whether the text is a ready file-dialog filter (holds "*").
    static bool isFilterString(const QString& text);

    // Reads the modes from the file named by source, or from the ini text in source; true when at least
    // one mode was read.
    bool load(const QString& source, bool fromString);

    QList<ModeInfo> modes() const;
    // The modes whose key the filter holds (without regard to case); an empty filter gives all.
    QList<ModeInfo> modes(const QStringList& filter) const;
    ModeInfo modeInfo(const QString& mode) const;
    ModeInfo modeInfoByName(const QString& name) const;
    ModeInfo modeInfoBySuffix(const QString& suffix) const;
    QString modeForSuffix(const QString& suffix) const;
    QString suffixForMode(const QString& mode) const;
    bool isKnownSuffix(const QString& suffix) const;
    bool isKnownMode(const QString& mode) const;
    QString taxFolderPrefix() const;

    // "Name (*.suffix)|*.suffix|" per known suffix of the comma-separated text, closed by "|".
    QString fileFilter(const QString& text) const;
    // The mode keys named by a filter string or by a comma-separated suffix list.
    QStringList modesForFilter(const QString& text) const;

Q_SIGNALS:
    void modesChanged();

private:
    QList<ModeInfo> m_modes;
    QString m_taxFolderPrefix;
};
