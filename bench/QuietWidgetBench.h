#pragma once

#include "protocol/log/TraceLogger.h"

#include <QApplication>

#include <benchmark/benchmark.h>

// The run of a benchmark of the map's widgets: offscreen, without the console
// lines the map code writes as it works (they would be timed too), then the
// bench's own summary, when it has one.
class QuietWidgetBench {
public:
    static int run(int argc, char** argv, void (*summary)() = nullptr)
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        TraceLogger::setSink([](const QString&) {});
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        if (summary)
            summary();
        return 0;
    }
};
