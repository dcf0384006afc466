// The main block of every benchmark program: one QApplication (offscreen
// unless a platform is named), as the windows need, then the benchmarks.

#include "fonts.h"
#include "webengine.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <clocale>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::PrepareWebEngine();
    QApplication app(argc, argv);
    platform::InstallFontSubstitutes();
    // The application object took the user's locale; the benchmark library
    // reads its numeric flags ("--benchmark_min_time=0.001") with the C
    // library, which then wants a decimal comma.
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
