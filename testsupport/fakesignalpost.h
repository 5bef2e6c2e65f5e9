#pragma once

#include <cstdint>
#include <string>

// Controls and records of the scripted inter-process library that the tests load in its place.
struct FakeSignalpostState
{
    // Answers.
    int interfaceId = 1;
    int filterAnswer = 0;
    bool filterWritesResult = false;
    long long filterResult = 0;
    std::string messageName;
    std::string messageContent;
    std::uint64_t senderWindow = 0;
    std::uint64_t foundWindow = 0;
    bool fireSucceeds = true;
    long fireAnswer = 0;

    // Records.
    int createCount = 0;
    int deleteCount = 0;
    void* deletedManager = nullptr;
    int filterCalls = 0;
    std::string lookupTexts;
    std::uint64_t firedWindow = 0;
    std::string firedName;
    std::string firedContent;
    void* knownManager = nullptr;
    std::string knownFirst;
    std::string knownSecond;
};

extern "C" FakeSignalpostState* fakeSignalpostState();
