// larkhaven from process start to its first frame: each iteration starts the real program, which
// quits right after its first frame (LARKHAVEN_EXIT_AFTER_FIRST_FRAME), so the time also holds its
// shutdown and is an upper bound. Offscreen by default; run under xvfb-run with
// QT_QPA_PLATFORM=xcb for a real X server.
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void StartToFirstFrame(benchmark::State& state) {
    QTemporaryDir dataHome;
    auto environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains("QT_QPA_PLATFORM")) environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    environment.insert("XDG_DATA_HOME", dataHome.path());
    environment.insert("LARKHAVEN_EXIT_AFTER_FIRST_FRAME", "1");
    for (auto _ : state) {
        QProcess larkhaven;
        larkhaven.setProcessEnvironment(environment);
        larkhaven.start(CW_LARKHAVEN, {});
        if (!larkhaven.waitForFinished(10000) || larkhaven.exitCode() != 0) {
            state.SkipWithError("larkhaven did not reach its first frame");
            break;
        }
    }
}
BENCHMARK(StartToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
