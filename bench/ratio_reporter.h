#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>

#include <map>
#include <string>
#include <vector>

// Keeps the times of the runs so a ratio can be printed after them.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // The time of the first run whose name begins with `prefix`, 0 when none ran.
    double timeOf(const std::string& prefix) const
    {
        for (const auto& [name, time] : times)
            if (name.rfind(prefix, 0) == 0)
                return time;
        return 0.0;
    }

    // The first time over the second, 0 when either did not run.
    double ratio(const std::string& prefix, const std::string& overPrefix) const
    {
        const double time = timeOf(prefix);
        const double over = timeOf(overPrefix);
        return time > 0.0 && over > 0.0 ? time / over : 0.0;
    }

    std::map<std::string, double> times;
};

// Runs the benchmarks, then prints `line` (a printf format with one double)
// with the ratio of the first benchmark's time to the second's, when both ran.
inline int runBenchmarksWithRatio(int& argc, char** argv, const std::string& time, const std::string& over,
                                  const char* line)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ratio = reporter.ratio(time, over);
    if (ratio > 0.0)
        std::printf(line, ratio);
    benchmark::Shutdown();
    return 0;
}
