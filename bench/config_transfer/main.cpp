// Benchmark: "Přečíst" and "Zapsat" as the user waits for them. The main window's own handlers run
// (offscreen) against the simulated reader on a line throttled to 57600 baud, at access level 1 or 2
// (enciphered transfers, a fresh random login key for every login). Each transfer's time is compared
// with the wire time of every character that crossed the line during it, whatever the handler sent
// (identification, login, the image, any check of what was written).
//
//     bench_config_transfer [--level N] [--baud N]
//
// Last line: read <s> s <r>x wire; write <s> s <r>x wire

#include "BenchSupport.h"
#include "app/configuration/KardimoPN512Record.h"
#include "app/windows/KardimoPN512Unit.h"
#include "ui_KardimoPN512Unit.h"

#include "link/crypt.h"
#include "link/hardware.h"
#include "sim/ReaderSim.h"
#include "sim/SimPort.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

struct Result
{
    double seconds = 0;
    double wireSeconds = 0;
};

Result measure(const ReaderSim &sim, int baud, const std::function<void()> &transfer)
{
    const uint64_t before = sim.charactersReceived() + sim.charactersSent();
    const auto start = std::chrono::steady_clock::now();
    transfer();
    Result result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.wireSeconds = double(sim.charactersReceived() + sim.charactersSent() - before) * 10.0 / baud;
    return result;
}

// A configuration that passes the window's check, as a configured reader holds it.
ReaderSim::Flash configuredImage(const std::string &password)
{
    TKardimoPN512 record;
    for (size_t i = 0; i < record.CodeTable.size(); ++i)
        record.CodeTable[i] = uint8_t(i * 37 + 11);
    record.Oznamovat = 5;
    record.TypOznameni = 2;
    record.ZpravaZJednotky = 1;
    record.CasRele = 25;
    record.PristupZamku = 1;
    record.Hlasitost = 200;
    record.AutoBeep = 5;
    record.ZmenaDelky = 8;
    record.Nahrada = 6;
    record.Sifrovani = 1;
    record.SifrovaneOtevreni = 9;
    record.DefaultLED = 2;
    record.sndOpen = 1;
    record.sndDenied = 2;
    record.sndAutoOpen = 3;
    record.Usporadani = {1, 2, 3, 4, 5, 6, 7, 8};
    record.CardAddress = 4;
    record.DesfireAppID = 66051;
    record.DesfireFileNo = 1;
    record.AuthenticationScheme = 2;
    record.AuthenticationKey = 3;
    record.DelkaDat = 16;
    record.O_Cislo = 65535;
    record.Heslo = QByteArray::fromStdString(password);
    record.Popis = QByteArrayLiteral("Vchod sever");
    for (uint8_t k = 0; k < 8; ++k)
        record.ZarizeniID[k] = uint8_t(10 + k);
    record.ZmenaLED = {1, 2, 3};
    record.OpenByteID = 0x2A;
    record.OpenByteValue = 0xFF;
    ReaderSim::Flash image{};
    KardimoPN512Image::FromRecord(record, image.data());
    image[KardimoPN512Image::DeviceIdOffset] = 17;
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    int level = 1;
    int baud = 57600;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--level") == 0 && k + 1 < argc) {
            level = std::atoi(argv[++k]);
        } else if (std::strcmp(argv[k], "--baud") == 0 && k + 1 < argc) {
            baud = std::atoi(argv[++k]);
        } else {
            std::fprintf(stderr, "usage: bench_config_transfer [--level N] [--baud N]\n");
            return 2;
        }
    }
    if (level < 1 || level > 255 || baud <= 0) {
        std::fprintf(stderr, "bench_config_transfer: the level must be 1..255 and the baud rate positive\n");
        return 2;
    }
    bench::runOffscreenUnlessSet();
    QApplication application(argc, argv);

    const std::string password = "heslo";
    const ReaderSim::Flash image = configuredImage(password);
    ReaderSim sim;
    sim.setFlash(image);
    sim.setAccessLevel(uint8_t(level));
    sim.setBaudRate(baud);
    if (!sim.start()) {
        std::fprintf(stderr, "bench_config_transfer: no simulated reader: %s\n", sim.errorText().c_str());
        return 1;
    }

    // Every box the handlers raise is a failure of the run; it is answered so that the handler ends.
    QStringList boxes;
    bench::recordMessageBoxes(boxes);
    CreateWindows();
    // The code table the installer keeps for this reader (enciphered reads are checked against it).
    std::copy(image.begin(), image.begin() + 256, CODETABLE.begin());
    // The user clicks a window that is already on the screen and idle.
    KardimoPN512Form->show();
    bench::settle(300);
    if (openSimulatorPort(sim) < 0) {
        std::fprintf(stderr, "bench_config_transfer: the simulated port does not open\n");
        return 1;
    }
    Ui::TKardimoPN512Form &ui = *KardimoPN512Form->ui;
    ui.HesloEdit->setText(QString::fromStdString(password));

    const Result read = measure(sim, baud, [&] { ui.ReadButton->click(); });
    bool ok = boxes.isEmpty() && KardimoPN512Form->UrovenPristupu == level && ui.IDEdit->text() == QLatin1String("17");

    // A change the reader must end up holding.
    ui.IDEdit->setText(QStringLiteral("18"));
    const Result write = measure(sim, baud, [&] { ui.WriteButton->click(); });
    const ReaderSim::Flash after = sim.flash();
    ok = ok && boxes.isEmpty() && after[256] == 18 && std::equal(after.begin() + 257, after.end(), image.begin() + 257);

    CLOSEFTDI();
    DeleteWindows();
    sim.stop();

    if (!ok) {
        std::fprintf(stderr, "bench_config_transfer: the transfer failed%s\n", bench::boxesSuffix(boxes).c_str());
        return 1;
    }
    std::printf("level %d, %d baud\n", level, baud);
    std::printf("read: %.3f s, wire time %.3f s\n", read.seconds, read.wireSeconds);
    std::printf("write: %.3f s, wire time %.3f s\n", write.seconds, write.wireSeconds);
    std::printf("read %.3f s %.2fx wire; write %.3f s %.2fx wire\n", read.seconds, read.seconds / read.wireSeconds,
                write.seconds, write.seconds / write.wireSeconds);
    return 0;
}
