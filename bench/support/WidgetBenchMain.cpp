// The main of the benchmarks that need widgets, in folders of this run
// (tests/support/RunFolders.h).

#include "tests/support/RunFolders.h"

#include <QApplication>

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    const QTemporaryDir home;
    UseFoldersOfThisRun(home);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
