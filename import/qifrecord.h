#pragma once

#include "datetext.h"

#include <string>

// One record of a QIF file as the reader collects it (texts 8-bit, code page 1252).
struct QifRecord
{
    std::string kategorie;
    std::string verwendungszweck;
    DateText datum { true };
    // The text of the booking's date line: it teaches the order of day and month once the record
    // is booked.
    std::string dateText;
    std::string betrag;
    std::string empfaenger;
    std::string buchungstext;
    std::string unterkategorie;
    std::string quantity;
    std::string price;
    std::string commission;
    std::string security;
    double budgetTotal = 0.0;
    // The first budget amount ('B') that is no number; empty when all were.
    std::string unreadableBudget;
    // A split line ('S') was read: later date lines belong to the split.
    bool inSplit = false;
    // The file line where the record starts, named in messages.
    int line = 0;

    // Empties every text (the Kategorie only when asked), resets the date and the budget total.
    void clear(bool withKategorie);
};
