#pragma once

#include "signalpostprotocol.h"

// The sending end: hands one request to the window's process and waits for its answer, like a
// synchronous window message. A window of the calling thread is served at once, without a socket.
class SignalpostSender
{
public:
    // The time a sender waits for a connection and an answer before it gives up.
    static constexpr int answerTimeoutMilliseconds = 5000;

    // False when the window is unknown, its process does not run as our user, the request is
    // too large or no answer arrived in time; the result is set only on success.
    static bool send(quint64 window, SignalpostProtocol::Request request, qint64& result,
        int timeoutMilliseconds = answerTimeoutMilliseconds);
};
