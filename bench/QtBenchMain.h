/*
 * Gives Qt benchmarks a shared main body whose QApplication outlives the whole run.
 */
#pragma once

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

// Runs the registered benchmarks inside an offscreen QApplication.
inline int runQtBenchmarks(int argc, char** argv)
{
    // Must precede the QApplication, which reads it when constructed; an existing value wins.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // Qt has already removed its own options from argv.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
