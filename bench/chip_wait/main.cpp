// Benchmark: the configurator's share of the CPU while it waits for a chip that never comes.
//  1. "chip wait": a chip command of the main window is pending ("Přečíst čip" with no chip on the
//     reader), the progress window shown, for 10 s.
//  2. "chip list": the chip list adds chips ("Přidávat") with no chip on the reader, for 10 s.
// The windows run offscreen; the simulated reader is the separate kardimo-reader-sim program, so the
// figures are the configurator's own CPU time over the wall time.
//
//     bench_chip_wait [--seconds N]
//
// Last line: chip wait <p> % cpu; chip list <p> % cpu

#include "BenchSupport.h"
#include "app/chiplist/SeznamCipuUnit.h"
#include "app/windows/KardimoPN512Unit.h"
#include "app/windows/ProgressUnit.h"
#include "ui_KardimoPN512Unit.h"
#include "ui_SeznamCipuUnit.h"

#include "link/hardware.h"
#include "sim/SimPort.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop for the time and returns the process's CPU share over it, in per cent.
double cpuShareWhileRunning(int milliseconds)
{
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return 100.0 * (cpuSeconds() - cpuBefore) / (double(wall.nsecsElapsed()) / 1e9);
}

} // namespace

int main(int argc, char **argv)
{
    int seconds = 10;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--seconds") == 0 && k + 1 < argc) {
            seconds = std::atoi(argv[++k]);
        } else {
            std::fprintf(stderr, "usage: bench_chip_wait [--seconds N]\n");
            return 2;
        }
    }
    if (seconds < 1) {
        std::fprintf(stderr, "bench_chip_wait: the time must be at least 1 s\n");
        return 2;
    }
    bench::runOffscreenUnlessSet();
    QApplication application(argc, argv);

    QProcess reader;
    reader.start(QStringLiteral(READER_SIM_PROGRAM), QStringList());
    const QByteArray prefix = "kardimo-reader-sim: ";
    QByteArray firstLine;
    if (reader.waitForStarted(5000) && reader.waitForReadyRead(5000))
        firstLine = reader.readLine().trimmed();
    if (!firstLine.startsWith(prefix)) {
        std::fprintf(stderr, "bench_chip_wait: the simulated reader did not start\n");
        return 1;
    }

    QStringList boxes;
    bench::recordMessageBoxes(boxes);
    CreateWindows();
    KardimoPN512Form->show();
    bench::settle(300);
    if (openSimulatorPort(firstLine.mid(prefix.size()).toStdString()) < 0) {
        std::fprintf(stderr, "bench_chip_wait: the simulated port does not open\n");
        return 1;
    }
    Ui::TKardimoPN512Form &ui = *KardimoPN512Form->ui;

    // 1. A read of the DESFire chip waits for the chip.
    ui.TypCipuCB->setCurrentIndex(1);
    ui.PrecistCipBtn->click();
    std::optional<double> chipWait;
    if (KardimoPN512Form->PrikazKod != 0 && ProgressForm->isVisible())
        chipWait = cpuShareWhileRunning(seconds * 1000);
    else
        std::fprintf(stderr, "bench_chip_wait: no chip command is pending%s\n", bench::boxesSuffix(boxes).c_str());
    // The command gives up on its own after its time window; Stop ends a longer run.
    if (ProgressForm->isVisible())
        ProgressForm->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
    bench::settle(500);
    boxes.clear();

    // 2. The chip list, opened from the main window, adds chips while none comes.
    std::optional<double> chipList;
    QTimer::singleShot(0, SeznamCipuForm, [&] {
        SeznamCipuForm->ui->PridavatBtn->click();
        if (SeznamCipuForm->Timer1->isActive())
            chipList = cpuShareWhileRunning(seconds * 1000);
        else
            std::fprintf(stderr, "bench_chip_wait: the chip list does not list%s\n", bench::boxesSuffix(boxes).c_str());
        SeznamCipuForm->ui->ZastavitBtn->click();
        SeznamCipuForm->reject();
    });
    ui.SeznamCipuBtn->click();

    CLOSEFTDI();
    DeleteWindows();
    reader.terminate();
    reader.waitForFinished(3000);

    if (!chipWait || !chipList)
        return 1;
    std::printf("chip wait %.2f %% cpu; chip list %.2f %% cpu\n", *chipWait, *chipList);
    return 0;
}
