/*
 * Loads and saves DOM documents and converts XML text between QString and bytes by the encoding
 * its own declaration names. The text functions share one path: xmlDeclaration cuts out the
 * declaration, encodingAttribute takes the name from it, and codecOfEncoding turns that name into
 * a codec. Loading a file goes another way, with declaresCp1252 looking at the first line before
 * the parser gets the content.
 */
#include "xmlfunctions.h"

#include "filefunctions.h"
#include "stringfunctions.h"

#include <QDomDocument>
#include <QFile>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextStream>

namespace FileFunctions {

namespace {

// Null stands both for an empty name and for one no codec answers to, so encodeXml and decodeXml
// need a single test.
QTextCodec* codecOfEncoding(const QString& encoding)
{
    if (encoding.isEmpty())
        return nullptr;
    return QTextCodec::codecForName(encoding.toLatin1());
}

} // namespace

bool loadXmlDocument(const QString& path, QDomDocument& document, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Datei kann nicht zum Lesen geöffnet werden: ") + path;
        return false;
    }
    QString message;
    int line = 0;
    int column = 0;
    bool parsed = false;
    // declaresCp1252 opens the path with a QFile of its own, so the read position here is still at
    // the start for either branch.
    if (declaresCp1252(path)) {
        // Decoded with the code page the file names, so that 0x80 to 0x9F keep their meaning.
        const QByteArray bytes = file.readAll();
        const QString text = StringFunctions::cp1252Codec()->toUnicode(bytes);
        parsed = document.setContent(text, false, &message, &line, &column);
    } else {
        parsed = document.setContent(&file, false, &message, &line, &column);
    }
    if (parsed) {
        error.clear();
    } else {
        // Line and column were filled in by setContent.
        error = QStringLiteral("Fehler beim Parsen von: ") + path + QStringLiteral("\n(Zeile: ") + QString::number(line)
            + QStringLiteral(" - Spalte: ") + QString::number(column) + QStringLiteral(")\n") + message;
    }
    // The error text doubles as the result: the failure text begins with a fixed phrase, so it is
    // not empty even when the parser gives no message.
    return error.isEmpty();
}

bool saveXmlDocument(const QString& path, const QDomDocument& document, QString& error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("Datei kann nicht zum Schreiben geöffnet werden: ") + path;
        return false;
    }
    QByteArray bytes;
    {
        // In UTF-8 unless the document's declaration names another encoding.
        QTextStream stream(&bytes, QIODevice::WriteOnly);
        stream.setEncoding(QStringConverter::Utf8);
        // The stream buffers what it is given. Leaving this block destroys it and flushes the rest
        // into bytes, which must happen before commitSaveFile gets them.
        document.save(stream, 1);
    }
    // The old file stays when the new one cannot be written whole.
    if (!commitSaveFile(file, bytes)) {
        error = QStringLiteral("Datei kann nicht geschrieben werden, z.B. weil der Datenträger voll ist: ") + path;
        return false;
    }
    error.clear();
    return true;
}

bool declaresCp1252(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = file.readLine(1024);
    // An empty first line and a failed read both give an empty array; the error state tells them
    // apart.
    if (file.error() != QFileDevice::NoError)
        return false;
    // A plain search for the digits, so windows-1252 and cp1252 both match, whatever the quotes or
    // letter case.
    return line.contains("1252");
}

QString xmlDeclaration(const QString& text)
{
    const qsizetype end = text.indexOf(QLatin1String("?>"));
    if (end <= 0)
        return QString();
    // The 2 takes in the "?>" itself: in <?xml version="1.0"?> it stands at 19, and the first 21
    // characters are answered.
    return text.left(end + 2);
}

QString xmlDeclaration(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf("?>");
    if (end <= 0)
        return QString();
    // Latin-1 maps each byte to one character, so the declaration can be read before its encoding
    // is known.
    return QString::fromLatin1(bytes.left(end + 2));
}

QString encodingAttribute(const QString& declaration)
{
    // The name must be followed directly by '='; blanks are skipped only after it. For
    // encoding="UTF-8" the opening quote is at 9 and the closing one at 15, so mid(10, 5) answers
    // UTF-8.
    const QLatin1String attribute("encoding=");
    const qsizetype found = declaration.indexOf(attribute);
    if (found < 0)
        return QString();
    qsizetype position = found + attribute.size();
    while (position < declaration.size() && declaration.at(position) == QLatin1Char(' '))
        ++position;
    // Keeps at() below within the text when nothing follows the '='.
    if (position >= declaration.size())
        return QString();
    const QChar quote = declaration.at(position);
    // The search starts behind the opening quote, which would otherwise be found as its own end.
    const qsizetype end = declaration.indexOf(quote, position + 1);
    if (end < 0)
        return QString();
    return declaration.mid(position + 1, end - position - 1);
}

QString declaredEncoding(const QString& text)
{
    return encodingAttribute(xmlDeclaration(text));
}

QString declaredEncoding(const QByteArray& bytes)
{
    return encodingAttribute(xmlDeclaration(bytes));
}

bool replaceXmlEncoding(QString& xml, const QString& encoding)
{
    const QString declared = declaredEncoding(xml);
    // The comparison is case-sensitive: a declared utf-8 is still replaced by UTF-8.
    if (declared.isEmpty() || declared == encoding)
        return false;
    // indexOf finds a match here, because the name was cut out of this same text and is not empty.
    xml.replace(xml.indexOf(declared), declared.size(), encoding);
    return true;
}

QByteArray xmlToUtf8(const QString& xml)
{
    const QString declared = declaredEncoding(xml);
    if (declared.isEmpty())
        return QByteArray();
    if (declared == QLatin1String("UTF-8"))
        return xml.toUtf8();
    // The caller's text keeps its declaration; only the copy is renamed.
    QString copy = xml;
    copy.replace(copy.indexOf(declared), declared.size(), QStringLiteral("UTF-8"));
    return copy.toUtf8();
}

QByteArray encodeXml(const QString& xml)
{
    QTextCodec* codec = codecOfEncoding(declaredEncoding(xml));
    if (!codec)
        return QByteArray();
    return codec->fromUnicode(xml);
}

bool decodeXml(const QByteArray& bytes, QString& text)
{
    const QString declared = declaredEncoding(bytes);
    if (declared.isEmpty()) {
        text = QString::fromUtf8(bytes);
        return true;
    }
    QTextCodec* codec = codecOfEncoding(declared);
    if (!codec) {
        text.clear();
        return false;
    }
    QTextCodec::ConverterState state;
    text = codec->toUnicode(bytes.constData(), int(bytes.size()), &state);
    // With invalid bytes the answer is false, but text still holds what the codec made of them.
    return state.invalidChars == 0;
}

QString decodeXml(const QByteArray& bytes)
{
    QString text;
    // The result is dropped, so an unknown encoding shows here only as an empty text.
    decodeXml(bytes, text);
    return text;
}

} // namespace FileFunctions
