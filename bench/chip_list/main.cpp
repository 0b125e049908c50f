// Benchmark: the chip list's listing cycle as its user waits for it. The windows are those of the program;
// "Seznam čipů" prepares the chip parameters, "Přidávat" starts the cycle, and chips are put on the
// simulated reader one after another, each taken off once its row shows. The line is throttled to 57600
// baud. Prints the time "Přidávat" took and how long each chip took from being put on to its row.
//
//     bench_chip_list [--level N] [--chips N]

#include "BenchSupport.h"
#include "app/chiplist/SeznamCipuUnit.h"
#include "app/windows/KardimoPN512Unit.h"
#include "ui_KardimoPN512Unit.h"
#include "ui_SeznamCipuUnit.h"

#include "link/hardware.h"
#include "sim/ReaderSim.h"
#include "sim/SimConsole.h"
#include "sim/SimPort.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int Baud = 57600;
constexpr qint64 ChipLimitMs = 10000;

double seconds(qint64 ms)
{
    return double(ms) / 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    int level = 1;
    int chips = 10;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--level") == 0 && k + 1 < argc) {
            level = std::atoi(argv[++k]);
        } else if (std::strcmp(argv[k], "--chips") == 0 && k + 1 < argc) {
            chips = std::atoi(argv[++k]);
        } else {
            std::fprintf(stderr, "usage: bench_chip_list [--level N] [--chips N]\n");
            return 2;
        }
    }
    if (level < 1 || level > 255 || chips < 1 || chips > 1000) {
        std::fprintf(stderr, "bench_chip_list: the level must be 1..255 and the chips 1..1000\n");
        return 2;
    }
    bench::runOffscreenUnlessSet();
    QApplication application(argc, argv);

    ReaderSim sim;
    sim.setAccessLevel(uint8_t(level));
    sim.setBaudRate(Baud);
    if (!sim.start() || openSimulatorPort(sim) < 0) {
        std::fprintf(stderr, "bench_chip_list: no simulated reader: %s\n", sim.errorText().c_str());
        return 1;
    }
    QStringList boxes;
    bench::recordMessageBoxes(boxes);
    CreateWindows();
    KardimoPN512Form->DeviceListTimer->stop(); // the port is the simulator's, opened above

    // "Seznam čipů" on a DESFire page; the modal list is closed at once and shown again without a loop of
    // its own, so that the benchmark goes on while it lists.
    KardimoPN512Form->ui->TypCipuCB->setCurrentIndex(1);
    QTimer::singleShot(0, SeznamCipuForm, [] { SeznamCipuForm->reject(); });
    KardimoPN512Form->ui->SeznamCipuBtn->click();
    SeznamCipuForm->show();

    QElapsedTimer clock;
    clock.start();
    SeznamCipuForm->ui->PridavatBtn->click();
    const qint64 startMs = clock.elapsed();
    bool ok = SeznamCipuForm->Timer1->isActive();

    std::vector<qint64> waits;
    for (int k = 0; ok && k < chips; ++k) {
        char id[32];
        std::snprintf(id, sizeof id, "04%012X", 0xA1B2C300u + unsigned(k));
        runConsoleCommand(sim, std::string("chip 6:") + id + " Držitel " + std::to_string(k + 1));
        clock.restart();
        while (SeznamCipuForm->FINDHWID(QString::fromLatin1(id)) == 0 && clock.elapsed() < ChipLimitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 waited = clock.elapsed();
        ok = waited < ChipLimitMs;
        waits.push_back(waited);
        sim.removeChip();
    }
    SeznamCipuForm->ui->ZastavitBtn->click();
    ok = ok && boxes.isEmpty() && SeznamCipuForm->ui->SeznamSG->RowCount() == chips + 1;

    std::vector<qint64> sorted = waits;
    std::sort(sorted.begin(), sorted.end());
    std::printf("start %.3f s; chip to row: median %.3f s, max %.3f s over %zu chips%s\n", seconds(startMs),
                seconds(sorted[sorted.size() / 2]), seconds(sorted.back()), sorted.size(), ok ? "" : " (FAILED)");

    DeleteWindows();
    CLOSEFTDI();
    sim.stop();
    return ok ? 0 : 1;
}
