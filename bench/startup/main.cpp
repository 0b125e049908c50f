// Benchmark: the time from process start to the configurator's main window shown, the median of several
// runs, beside the same figure for a minimal Qt window; and the configurator's resident memory at that
// moment. Offscreen always; under X as well when DISPLAY names a display.
//
//     bench_startup [--runs N]
//
// Last line: startup <s> s, <r>x a minimal Qt window; rss <n> MB   (offscreen figures)

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

namespace {

struct Run
{
    double seconds = 0;
    double rssMb = 0;
};

long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

std::optional<Run> runOnce(const QString &program, const QString &platform)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // The start time goes to the child through its environment, set just before it starts.
    environment.insert(QStringLiteral("BENCH_START_NS"), QString::number(monotonicNs()));
    process.setProcessEnvironment(environment);
    process.start(program, QStringList());
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    const QList<QByteArray> words = process.readAllStandardOutput().trimmed().split(' ');
    if (words.size() != 4 || words[0] != "shown")
        return std::nullopt;
    return Run{words[1].toDouble(), words[3].toDouble() / 1024.0};
}

std::optional<Run> median(const QString &program, const QString &platform, int runs)
{
    QList<Run> results;
    for (int k = 0; k < runs; ++k) {
        const std::optional<Run> run = runOnce(program, platform);
        if (!run)
            return std::nullopt;
        results << *run;
    }
    std::sort(results.begin(), results.end(), [](const Run &a, const Run &b) { return a.seconds < b.seconds; });
    Run middle = results[results.size() / 2];
    std::sort(results.begin(), results.end(), [](const Run &a, const Run &b) { return a.rssMb < b.rssMb; });
    middle.rssMb = results[results.size() / 2].rssMb;
    return middle;
}

// Prints the figures of one platform; false when a program did not show its window.
bool measure(const QString &platform, int runs, Run &program, Run &minimal)
{
    // One run of each first, so that both start with their files in the page cache.
    runOnce(QStringLiteral(STARTUP_PROGRAM), platform);
    runOnce(QStringLiteral(STARTUP_MINIMAL), platform);
    const std::optional<Run> p = median(QStringLiteral(STARTUP_PROGRAM), platform, runs);
    const std::optional<Run> m = median(QStringLiteral(STARTUP_MINIMAL), platform, runs);
    if (!p || !m) {
        std::fprintf(stderr, "bench_startup: a window did not show (%s)\n", qPrintable(platform));
        return false;
    }
    program = *p;
    minimal = *m;
    std::printf("%s: main window %.3f s (rss %.1f MB), minimal Qt window %.3f s (rss %.1f MB)\n", qPrintable(platform),
                program.seconds, program.rssMb, minimal.seconds, minimal.rssMb);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 9;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--runs") == 0 && k + 1 < argc) {
            runs = std::atoi(argv[++k]);
        } else {
            std::fprintf(stderr, "usage: bench_startup [--runs N]\n");
            return 2;
        }
    }
    if (runs < 1) {
        std::fprintf(stderr, "bench_startup: at least one run\n");
        return 2;
    }
    Run program, minimal;
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        Run xProgram, xMinimal;
        if (measure(QStringLiteral("xcb"), runs, xProgram, xMinimal))
            std::printf("xcb: %.2fx a minimal Qt window\n", xProgram.seconds / xMinimal.seconds);
    }
    if (!measure(QStringLiteral("offscreen"), runs, program, minimal))
        return 1;
    std::printf("startup %.3f s, %.2fx a minimal Qt window; rss %.0f MB\n", program.seconds,
                program.seconds / minimal.seconds, program.rssMb);
    return 0;
}
