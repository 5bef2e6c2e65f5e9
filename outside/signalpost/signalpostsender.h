#pragma once

#include "signalpostprotocol.h"

// The sending end: hands one request to the window's process and waits for its answer, like a
// synchronous window message. A window of the calling thread is served at once, without a socket.
// While it waits, the thread serves the requests that arrive for its own windows, so that a
// receiver may send back to the sender from inside its handler.
class SignalpostSender
{
public:
    // The time a sender has to reach the window's process, hand the request over whole and hear
    // from the receiver that it took it.
    static constexpr int answerTimeoutMilliseconds = 5000;

    // False when the window is unknown, its process does not run as our user, the request is too
    // large, or the receiver did not take it in time (a receiver that is stopped or hung): then the
    // receiver never runs it, also when it reads it later. A string message taken is waited for
    // however long its handler takes, until the answer comes or the receiving process ends; a
    // control request (ping, raising) is answered at once, so the time limit covers its answer
    // too. The result is set only on success.
    static bool send(quint64 window, SignalpostProtocol::Request request, qint64& result,
        int timeoutMilliseconds = answerTimeoutMilliseconds);
};
