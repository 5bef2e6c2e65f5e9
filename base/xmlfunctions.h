#pragma once

#include <QByteArray>
#include <QString>

class QDomDocument;

// XML files and the encoding named by an XML declaration. No function keeps state.
namespace FileFunctions {

// Loads and parses a file; on failure error holds a German text with the path (and, for a parse
// error, line, column and the parser's message). A first line that names code page 1252 makes
// the whole file read in that code page; otherwise the parser follows the declaration.
bool loadXmlDocument(const QString& path, QDomDocument& document, QString& error);
// Writes the document with an indentation of 1 per level; error holds a German text on failure.
bool saveXmlDocument(const QString& path, const QDomDocument& document, QString& error);
// Whether the first line of the file (at most 1024 bytes) contains "1252".
bool declaresCp1252(const QString& path);

// The text up to and including the first "?>"; empty when it is missing or stands at the start.
QString xmlDeclaration(const QString& text);
QString xmlDeclaration(const QByteArray& bytes);
// The value of encoding= in a declaration, between its quotes (double or single); empty when missing.
QString encodingAttribute(const QString& declaration);
QString declaredEncoding(const QString& text);
QString declaredEncoding(const QByteArray& bytes);

// Replaces the first occurrence of the declared encoding's name by the given one; false when the
// text declares no encoding or already declares that one.
bool replaceXmlEncoding(QString& xml, const QString& encoding);
// The text as UTF-8 with its declaration naming UTF-8; empty when the text declares no encoding.
QByteArray xmlToUtf8(const QString& xml);
// The text encoded in its declared encoding; empty when it declares none or no codec knows it.
QByteArray encodeXml(const QString& xml);
// Decodes bytes in their declared encoding (UTF-8 without a declaration); false when a byte is
// invalid for that encoding or no codec knows it (text is then empty).
bool decodeXml(const QByteArray& bytes, QString& text);
QString decodeXml(const QByteArray& bytes);

} // namespace FileFunctions
