#include "standintaxcasefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

namespace {

// Writes every byte, flushes, has the system put them on the disk and only then lets the file
// replace the old one; otherwise the writing is cancelled and the old file stays. QSaveFile::commit()
// alone overlooks a failure of its own last flush (a full disk) and would put a short file in place.
// The same rule as FileFunctions::commitSaveFile of the base library, which this library, lying
// below it, cannot use. errorString, when given, takes the reason of a failure.
bool commitWhole(QSaveFile& file, const QByteArray& bytes, QString* errorString)
{
    qsizetype done = 0;
    bool written = true;
    while (written && done < bytes.size()) {
        const qint64 count = file.write(bytes.constData() + done, bytes.size() - done);
        written = count > 0;
        if (written)
            done += qsizetype(count);
    }
    written = written && file.flush() && file.error() == QFileDevice::NoError && ::fsync(file.handle()) == 0;
    if (written && file.commit())
        return true;
    if (errorString)
        *errorString = file.errorString();
    file.cancelWriting();
    return false;
}

QString escapeValue(const QString& value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar character : value) {
        if (character == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        else if (character == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else if (character == QLatin1Char('\r'))
            escaped += QStringLiteral("\\r");
        else
            escaped += character;
    }
    return escaped;
}

QString unescapeValue(const QString& value)
{
    QString text;
    text.reserve(value.size());
    for (qsizetype index = 0; index < value.size(); ++index) {
        const QChar character = value.at(index);
        if (character != QLatin1Char('\\') || index + 1 == value.size()) {
            text += character;
            continue;
        }
        const QChar next = value.at(++index);
        if (next == QLatin1Char('n'))
            text += QLatin1Char('\n');
        else if (next == QLatin1Char('r'))
            text += QLatin1Char('\r');
        else
            text += next;
    }
    return text;
}

void appendSection(QByteArray& bytes, const QString& name, const QMap<QString, QString>& values)
{
    if (values.isEmpty())
        return;
    bytes += '[' + name.toUtf8() + "]\n";
    for (auto item = values.cbegin(); item != values.cend(); ++item)
        bytes += item.key().toUtf8() + '=' + escapeValue(item.value()).toUtf8() + '\n';
}

// Keys must survive the round trip: no "=", no line break, no leading "[".
QString cleanKey(const QString& key)
{
    QString cleaned = key;
    cleaned.replace(QLatin1Char('='), QLatin1Char('_'));
    cleaned.replace(QLatin1Char('\n'), QLatin1Char(' '));
    cleaned.replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (cleaned.startsWith(QLatin1Char('[')))
        cleaned[0] = QLatin1Char('_');
    return cleaned;
}

} // namespace

QByteArray StandinTaxCaseFile::formatMarker()
{
    return QByteArrayLiteral("VLMSTANDIN 2");
}

namespace {

// Files written before the end line came; they are read without it.
QByteArray firstFormatMarker()
{
    return QByteArrayLiteral("VLMSTANDIN 1");
}

QString endLine()
{
    return QStringLiteral("[Ende]");
}

// The content's last line, without its line break, is the end line. It is decoded as the reading
// decodes each line, which drops a byte order mark at its start.
bool endsWithEndLine(QByteArrayView content)
{
    if (content.endsWith('\n'))
        content.chop(1);
    if (content.endsWith('\r'))
        content.chop(1);
    return QString::fromUtf8(content.sliced(content.lastIndexOf('\n') + 1)) == endLine();
}

} // namespace

QString StandinTaxCaseFile::quickViewSection()
{
    return QStringLiteral("QuickView");
}

QString StandinTaxCaseFile::dataFileInfoSection()
{
    return QStringLiteral("DataFileInfo");
}

QString StandinTaxCaseFile::timeFormat()
{
    return QStringLiteral("dd.MM.yyyy hh:mm:ss");
}

void StandinTaxCaseFile::setQuickViewItem(const QString& key, const QString& value)
{
    m_quickView.insert(cleanKey(key), value);
}

void StandinTaxCaseFile::setQuickViewTime(const QString& key, const QDateTime& time)
{
    if (!time.isValid()) {
        m_quickView.remove(cleanKey(key));
        return;
    }
    setQuickViewItem(key, time.toString(timeFormat()));
}

void StandinTaxCaseFile::setDataFileValue(const QString& key, const QString& value)
{
    m_dataFileInfo.insert(cleanKey(key), value);
}

bool StandinTaxCaseFile::read(QIODevice* device)
{
    m_quickView.clear();
    m_dataFileInfo.clear();
    if (!device || !device->isReadable())
        return false;
    // No tax-case summary is that large: such a file is not read at all.
    if (!device->isSequential() && device->size() > maximumSize)
        return false;

    // The first line decides, so that large files of other kinds are not read any further.
    QByteArray firstLine = device->readLine(formatMarker().size() + 3);
    if (firstLine.endsWith('\n'))
        firstLine.chop(1);
    if (firstLine.endsWith('\r'))
        firstLine.chop(1);
    const bool hasEndLine = firstLine == formatMarker();
    if (!hasEndLine && firstLine != firstFormatMarker())
        return false;

    const QByteArray content = device->read(maximumSize);
    // A file cut short (a half-written copy, a full disk) lacks its last line: none of it counts.
    if (hasEndLine && !endsWithEndLine(content))
        return false;

    QMap<QString, QString>* section = nullptr;
    qsizetype position = 0;
    while (position < content.size()) {
        const qsizetype lineEnd = content.indexOf('\n', position);
        const qsizetype end = lineEnd < 0 ? content.size() : lineEnd;
        QString line = QString::fromUtf8(content.constData() + position, end - position);
        position = end + 1;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);

        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            const QString name = close < 0 ? QString() : line.mid(1, close - 1);
            if (name == quickViewSection())
                section = &m_quickView;
            else if (name == dataFileInfoSection())
                section = &m_dataFileInfo;
            else
                section = nullptr;
            continue;
        }
        const qsizetype separator = line.indexOf(QLatin1Char('='));
        if (!section || separator <= 0)
            continue;
        section->insert(line.left(separator), unescapeValue(line.mid(separator + 1)));
    }
    return true;
}

bool StandinTaxCaseFile::readFile(const QString& path)
{
    // Only plain files: opening a pipe would wait for a writer.
    QFile file(path);
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) {
        m_quickView.clear();
        m_dataFileInfo.clear();
        return false;
    }
    return read(&file);
}

QByteArray StandinTaxCaseFile::toBytes() const
{
    QByteArray bytes = formatMarker() + '\n';
    appendSection(bytes, quickViewSection(), m_quickView);
    appendSection(bytes, dataFileInfoSection(), m_dataFileInfo);
    bytes += endLine().toUtf8() + '\n';
    return bytes;
}

bool StandinTaxCaseFile::writeFile(const QString& path, QString* errorString) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (errorString)
            *errorString = file.errorString();
        return false;
    }
    return commitWhole(file, toBytes(), errorString);
}
