// What every benchmark prints with: standard output, the median of repeated runs and a line that sets a
// figure beside its baseline with their ratio.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include <sys/resource.h>

namespace BenchReport {

// The most memory the process has held so far, in MiB.
inline long peakMemoryMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

inline QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// The middle one of the values after sorting them (the upper middle one of an even count).
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Median of the repetitions, in milliseconds. `prepare` runs before each repetition, outside the timing.
inline double measure(int repetitions, const std::function<void()>& prepare, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(std::move(times));
}

// Medians of two works measured in turns, one repetition of each after the other, in milliseconds: on a
// machine shared with others, a slow spell then falls on both and not on the one that happens to run in it.
inline std::pair<double, double> measureInTurns(
    int repetitions, const std::function<void()>& work, const std::function<void()>& baseline)
{
    std::vector<double> workTimes;
    std::vector<double> baselineTimes;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        workTimes.push_back(measure(1, nullptr, work));
        baselineTimes.push_back(measure(1, nullptr, baseline));
    }
    return { median(std::move(workTimes)), median(std::move(baselineTimes)) };
}

// "<name> <ms> ms   <baseline name> <ms> ms   ratio <r>", the names padded to the given widths.
inline void report(const QString& name, double milliseconds, const QString& baselineName, double baseline,
    int nameWidth = 34, int baselineNameWidth = 30)
{
    out() << qSetFieldWidth(nameWidth) << Qt::left << name << qSetFieldWidth(10) << Qt::right
          << QString::number(milliseconds, 'f', 1) << qSetFieldWidth(0) << " ms   " << qSetFieldWidth(baselineNameWidth)
          << Qt::left << baselineName << qSetFieldWidth(10) << Qt::right << QString::number(baseline, 'f', 1)
          << qSetFieldWidth(0) << " ms   ratio " << QString::number(milliseconds / baseline, 'f', 2) << Qt::endl;
}

} // namespace BenchReport
