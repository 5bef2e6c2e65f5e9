#pragma once

#include <QList>

#include <utility>

// The pending events of the calling thread, addressed by the message numbers of the system the
// base library was first written for: paint 15, non-client mouse 160 to 169, keyboard 256 to 265,
// command 273, system command 274, mouse 512 to 526. Qt cannot take single events out of its
// queue, so pumping processes every pending event except user input, and discarding processes the
// pending events with the user input of the given range dropped. Without an application object
// both do nothing. Every operation answers 0.
class cMessageQueue
{
public:
    virtual ~cMessageQueue();

    // Processes the pending events except user input (the range names no single Qt event).
    int pumpMessages(int first, int last = 0);
    int pumpPaintMessages();

    // Drops the pending user input of the range (only first when last is 0).
    int discardMessages(int first, int last = 0);
    // Drops the pending user input of every range in one pass.
    int discardMessages(const QList<std::pair<int, int>>& ranges);
    int discardKeyboardMessages();
    int discardMouseMessages();
};
