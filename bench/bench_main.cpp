// The main block of every benchmark program: one QApplication (offscreen
// unless a platform is named), as the windows need, then the benchmarks.

#include "fonts.h"
#include "testfiles.h"
#include "webengine.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <clocale>

int main(int argc, char* argv[])
{
    testing_support::UseOwnTempFolder(argv[0]);
    // The benchmark's own options first: the application object switches the
    // C library to the user's locale, in which "0.001" may not read as a number.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::PrepareWebEngine();
    QApplication app(argc, argv);
    // The benchmark library writes its figures with the C library, which
    // should write a decimal point whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    platform::InstallFontSubstitutes();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
