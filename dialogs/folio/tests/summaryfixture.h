#pragma once

#include "standindatafileinfo.h"
#include "standintaxcasefile.h"

#include <QMap>
#include <QSemaphore>
#include <QString>

#include <atomic>
#include <stdexcept>

// Writes a stand-in tax-case file with the given data-file values; false on failure.
inline bool writeDataFile(const QString& path, const QMap<QString, QString>& values)
{
    StandinTaxCaseFile file;
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        file.setDataFileValue(value.key(), value.value());
    return file.writeFile(path);
}

// The stand-in file information with a gate: while closed, readFile waits in the worker until the
// test opens it. It can also raise an error on every read.
class GatedDataFileInfo : public StandinDataFileInfo
{
public:
    QSemaphore entered;
    std::atomic_bool gateClosed { false };
    std::atomic_bool failing { false };

    void open() { m_gate.release(1000); }

    bool readFile(const char* path) override
    {
        entered.release();
        if (gateClosed)
            m_gate.acquire();
        if (failing)
            throw std::runtime_error("data manager failed");
        return StandinDataFileInfo::readFile(path);
    }

private:
    QSemaphore m_gate;
};
