#pragma once

#include "pdfpageframe.h"
#include "pdfpagequestion.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

// The page helper's end of its channel to the plug-in (see pdfpagequestion.h): questions come as frames
// on standard input, answers go as frames on standard output, and a page's memory file goes over the
// pixel socket. For the helper and for the test helper that plays it.
namespace HelperChannel {

inline bool readExactly(char* data, qint64 length)
{
    while (length > 0) {
        const ssize_t got = ::read(STDIN_FILENO, data, size_t(std::min<qint64>(length, 1 << 20)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        length -= got;
    }
    return true;
}

inline bool writeExactly(const char* data, qint64 length)
{
    while (length > 0) {
        const ssize_t put = ::write(STDOUT_FILENO, data, size_t(std::min<qint64>(length, 1 << 20)));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        length -= put;
    }
    return true;
}

// The next question; false where the input ended or the frame is larger than any question.
inline bool readFrame(QByteArray& body)
{
    char length[PdfPageFrame::lengthBytes];
    if (!readExactly(length, PdfPageFrame::lengthBytes))
        return false;
    const quint64 size = PdfPageFrame::bodyBytes(length);
    if (size > quint64(PdfPageQuestion::largestFrameBytes))
        return false;
    body.resize(qsizetype(size));
    return readExactly(body.data(), qint64(size));
}

// The answer: body, then tail (a page's pixels where no memory file carries them), as one frame.
inline bool answer(const QByteArray& body, const QByteArray& tail = QByteArray())
{
    const QByteArray length = PdfPageFrame::lengthOf(quint64(body.size() + tail.size()));
    return writeExactly(length.constData(), length.size()) && writeExactly(body.constData(), body.size())
        && writeExactly(tail.constData(), tail.size());
}

// Sends the memory file over the pixel socket: one byte, the descriptor beside it.
inline bool sendPageFile(int socket, int file)
{
    char tag = 'p';
    iovec part { &tag, 1 };
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] {};
    msghdr message {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &file, sizeof(int));
    ssize_t sent = -1;
    do
        sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent == 1;
}

} // namespace HelperChannel
