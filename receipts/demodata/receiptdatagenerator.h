#pragma once

#include <QString>

// Writes a receipt database "BelegManager.db4" through the project's SQLite storage: categories,
// persons and tax cases, and receipts with dates, amounts, links to them and, now and then, a small
// picture file. The same seed gives the same data. The demo installation and the benchmarks use it.
struct ReceiptDataOptions
{
    // The data folder of the receipt manager; created when missing. A database there is extended.
    QString dataFolder;
    int receiptCount = 1000;
    int categoryCount = 20;
    int personCount = 4;
    int taxCaseCount = 3;
    // Every n-th receipt gets a small picture file; 0 gives none.
    int fileEvery = 50;
    // Every n-th receipt is linked with a tax case; 0 links none.
    int taxCaseEvery = 5;
    unsigned int seed = 1;
};

class ReceiptDataGenerator
{
public:
    // Answers false with a German message in errorString when the database cannot be written.
    static bool generate(const ReceiptDataOptions& options, QString* errorString = nullptr);
};
