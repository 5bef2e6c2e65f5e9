#pragma once

#include <QByteArray>
#include <QList>

namespace PdfBytes {

// A PDF of the objects given (numbered from 1; the first is the catalogue), with its cross-reference
// table, headed by the version given.
inline QByteArray pdfOf(const QList<QByteArray>& objects, const QByteArray& version = "1.5")
{
    QByteArray bytes("%PDF-" + version + "\n");
    QList<qsizetype> offsets;
    for (qsizetype index = 0; index < objects.size(); ++index) {
        offsets.append(bytes.size());
        bytes += QByteArray::number(index + 1) + " 0 obj\n" + objects.at(index) + "\nendobj\n";
    }
    const qsizetype table = bytes.size();
    bytes += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        bytes += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    bytes += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(table) + "\n%%EOF\n";
    return bytes;
}

} // namespace PdfBytes
