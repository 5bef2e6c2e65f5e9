#pragma once

#include <QByteArray>
#include <QtEndian>
#include <QtGlobal>

// The frame every question and answer between the plug-in and its page helper travels in: its length
// (lengthBytes, big-endian) and its body (pdfpagequestion.h). One writer and one reader of the length,
// for both sides.
namespace PdfPageFrame {

inline constexpr qsizetype lengthBytes = 8;

// The length that heads a frame of a body of bodyBytes.
inline QByteArray lengthOf(quint64 bodyBytes)
{
    QByteArray length(lengthBytes, Qt::Uninitialized);
    qToBigEndian(bodyBytes, length.data());
    return length;
}

// The length of the body, from the lengthBytes a frame begins with.
inline quint64 bodyBytes(const char* length)
{
    return qFromBigEndian<quint64>(length);
}

} // namespace PdfPageFrame
