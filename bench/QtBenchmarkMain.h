#pragma once
// main() of the benchmarks that need a QApplication (widgets, fonts): they run on the
// offscreen platform unless QT_QPA_PLATFORM chooses another.

#include <QApplication>
#include <benchmark/benchmark.h>

inline int RunQtBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#define DADODEZ_QT_BENCHMARK_MAIN()                                                            \
    int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
