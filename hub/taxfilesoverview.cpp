/*
 * Builds an HTML table of tax files with their person and comment and writes it as one file. The
 * constructor fixes the proposed file path from folder, name and time; write joins head, rows and
 * footer in memory and hands the bytes over in one call. The page declares windows-1252, so
 * variable text goes through escapeHtml, which turns it into bytes of that code page, entities or
 * numeric references.
 */
#include "taxfilesoverview.h"

#include "filefunctions.h"
#include "stringfunctions.h"
#include "yrndatafileinfo.h"

#include <QFileInfo>

namespace {

// Code page 1252 when the character has a place in it, else a numeric character reference.
QByteArray encodeCharacter(char32_t codePoint)
{
    const QString character = QString::fromUcs4(&codePoint, 1);
    const std::string encoded = StringFunctions::toCp1252(character);
    // The way back shows whether the code page holds the character. The Polish letter U+0141 does
    // not return as itself and becomes "&#321;".
    if (StringFunctions::fromCp1252(encoded) == character)
        return QByteArray::fromStdString(encoded);
    return "&#" + QByteArray::number(quint32(codePoint)) + ';';
}

// The file's creation time; where the file system keeps none, its modification time.
QDateTime creationTime(const QFileInfo& info)
{
    const QDateTime born = info.birthTime();
    return born.isValid() ? born : info.lastModified();
}

QString valueOrDefault(const std::string& value, const QString& fallback)
{
    // The data file's values are code page 1252 bytes. An empty value and a lone "?" both count as
    // not filled in.
    const QString text = StringFunctions::fromCp1252(value);
    if (text.isEmpty() || text == QLatin1String("?"))
        return fallback;
    return text;
}

} // namespace

TaxFilesOverview::TaxFilesOverview(
    const QString& directory, const QList<QString>& filePaths, const QString& name, Clock clock)
    : m_filePaths(filePaths)
    , m_directory(directory)
    , m_name(name)
    , m_clock(std::move(clock))
{
    // Fixed once, here: the time in the file name is that of construction, while the footer asks
    // the clock again when the page is written.
    m_filePath = overviewFilePath(m_directory, m_name, now());
}

TaxFilesOverview::~TaxFilesOverview() = default;

QDateTime TaxFilesOverview::now() const
{
    // An empty clock means the system time; a given one makes file name and footer predictable.
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

QString TaxFilesOverview::overviewFilePath(const QDir& directory, const QString& name, const QDateTime& time)
{
    // Only the name is sanitized, as the rest is built from fixed characters. The time uses dots
    // because Windows allows no colon in a file name, and the seconds keep overviews made in the
    // same minute apart.
    return directory.absoluteFilePath(FileFunctions::sanitizeFileName(name)
        + time.toString(QStringLiteral(" (dd.MM.yyyy hh.mm.ss)")) + QStringLiteral(".html"));
}

QByteArray TaxFilesOverview::escapeHtml(const QString& text)
{
    // Must come first: after the replacements below it would escape their ampersands too, and
    // "&auml;" would show as text instead of the letter. The line break tags are put in later for
    // the same reason.
    QString escaped = text.toHtmlEscaped();
    const char16_t* const replacements[][2]
        = { { u"\u00c4", u"&Auml;" }, { u"\u00d6", u"&Ouml;" }, { u"\u00dc", u"&Uuml;" }, { u"\u00e4", u"&auml;" },
              { u"\u00f6", u"&ouml;" }, { u"\u00fc", u"&uuml;" }, { u"\u00df", u"&szlig;" }, { u"\u20ac", u"&euro;" } };
    for (const auto& replacement : replacements)
        escaped.replace(QString::fromUtf16(replacement[0]), QString::fromUtf16(replacement[1]));
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<BR>"));
    // CR LF thus gives one line break, not two; a CR on its own disappears.
    escaped.remove(QLatin1Char('\r'));

    QByteArray bytes;
    // Composing joins a letter and a separate accent: "a" with U+0308 becomes one character with a
    // place in the code page, instead of "a&#776;". Whole code points keep a character beyond
    // U+FFFF as one reference rather than two surrogate halves.
    const QList<uint> codePoints = escaped.normalized(QString::NormalizationForm_C).toUcs4();
    bytes.reserve(codePoints.size());
    for (const uint codePoint : codePoints) {
        if (codePoint < 0x80)
            bytes += char(codePoint);
        else
            bytes += encodeCharacter(char32_t(codePoint));
    }
    return bytes;
}

bool TaxFilesOverview::write(const QString& path) const
{
    // An empty list writes nothing. Listed files that no longer exist do not count as empty: they
    // are left out by rows, and the page is still written.
    if (m_filePaths.isEmpty())
        return false;
    return FileFunctions::writeFile(path, head() + rows() + footer());
}

QByteArray TaxFilesOverview::head() const
{
    // The fixed text here is plain ASCII with entities for umlauts, because it bypasses
    // escapeHtml; a raw umlaut would enter the page in the encoding of the source file.
    QByteArray bytes;
    bytes += "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
             "\"http://www.w3.org/TR/html4/loose.dtd\">";
    bytes += "<HTML>";
    bytes += "<HEAD>";
    bytes += "  <TITLE>Datei-&Uuml;bersicht</TITLE>";
    bytes += "  <META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">";
    bytes += "  <META NAME=\"generator\" CONTENT=\"Finora-Center\">";
    bytes += "  <META NAME=\"description\" CONTENT=\"&Uuml;bersicht der Steuerf&auml;lle eines Modus.\">";
    bytes += "  <META NAME=\"keywords\" CONTENT=\"\">";
    bytes += "</HEAD>";
    bytes += "<BODY BGCOLOR=\"#FFFFFF\" TEXT=\"#000000\" LINK=\"#0000FF\" VLINK=\"#800080\" ALINK=\"#FF0000\" "
             "style=\"font-family:sans-serif; font-size:100%\">";
    bytes += "<basefont face=\"Frutiger, Arial, Verdana, Swiss, Sans-Serif\" size=\"2\">";
    bytes += "<H2>Finora-Center</H2>";
    bytes += "<H3>&Uuml;bersicht: " + escapeHtml(m_name) + "</H3>";
    bytes += "<HR>";
    bytes += "<P><B>Verzeichnis:</B> " + escapeHtml(m_directory.absolutePath()) + "</P>";
    bytes += "<TABLE BORDER=\"1\" CELLSPACING=\"0\" CELLPADDING=\"5\" WIDTH=\"100%\" style=\"font-size:100%\">";
    bytes += "<TR ALIGN=\"left\">";
    bytes += "  <TH>Datei</TH>";
    bytes += "  <TH>Informationen zum Steuerfall</TH>";
    bytes += "  <TH>Kommentar (Weitere Angaben - Zusatzangaben zur Steuererkl&auml;rung)</TH>";
    bytes += "</TR>";
    return bytes;
}

QByteArray TaxFilesOverview::rows() const
{
    QString folder = m_directory.absolutePath();
    // A root folder such as "/" already ends with the separator; a second one would match no path.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');

    QByteArray bytes;
    for (const QString& path : m_filePaths) {
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        // Only a path inside the folder is shown relative to it: "/data2/x" is not inside "/data".
        const QString shown = path.startsWith(folder, Qt::CaseInsensitive) ? path.mid(folder.size()) : path;
        bytes += "<TR VALIGN=\"top\">";
        bytes += "<TD>" + escapeHtml(shown) + "<BR>";
        bytes += "<FONT SIZE=\"1\">(" + escapeHtml(creationTime(info).toString(QStringLiteral("dd.MM.yyyy hh:mm")))
            + ")</FONT>";
        bytes += "</TD>";

        YRNDataFileInfo dataFileInfo;
        if (!dataFileInfo.readFile(path))
            continue;
        // The fallback text tells the reader that the file holds no entry, where an empty cell
        // would leave it open.
        const QString person = valueOrDefault(
            dataFileInfo.getStringValue("Person"), QStringLiteral("Keine Angaben zur Person vorhanden."));
        bytes += "<TD>" + escapeHtml(person) + "</TD>";
        const QString comment = valueOrDefault(
            dataFileInfo.getStringValue("Kommentar"), QStringLiteral("Keine weiteren Angaben vorhanden."));
        bytes += "<TD>" + escapeHtml(comment) + "</TD>";
        bytes += "</TR>";
    }
    return bytes;
}

QByteArray TaxFilesOverview::footer() const
{
    const QDateTime time = now();
    QByteArray bytes;
    // Closes the table that head opened, so the three parts only fit together in the order used by
    // write.
    bytes += "</TABLE>";
    bytes += "<P><FONT SIZE=\"1\">";
    bytes += "Erstellt am " + escapeHtml(time.toString(QStringLiteral("dd.MM.yyyy"))) + " um "
        + escapeHtml(time.toString(QStringLiteral("hh:mm"))) + "h";
    bytes += "<br><br>Finora-Center";
    bytes += "</FONT></P>";
    bytes += "</BODY>";
    bytes += "</HTML>";
    return bytes;
}
