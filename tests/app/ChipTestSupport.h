#pragma once
// What the chip tests share: the windows against a simulated reader on a pty, and readers of the frames the
// reader received.

#include "AppFixture.h"
#include "ReaderOnPort.h"
#include "StopPromise.h"
#include "app/chips/KardimoPN512ChipCodes.h"
#include "app/windows/KardimoPN512Unit.h"
#include "app/windows/ProgressUnit.h"
#include "ui_KardimoPN512Unit.h"
#include "ui_ProgressUnit.h"

#include "link/crypt.h"
#include "link/hardware.h"
#include "link/hardware_checks.h"
#include "link/protocol.h"
#include "platform/RandomBytes.h"
#include "sim/ReaderSim.h"
#include "tests/link/StillTimes.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <vector>

using Bytes = std::vector<uint8_t>;
using Frame = ReaderSim::Frame;

// While it lives: whether the main window was still shown when the last box came (a close says its word
// before the window goes). The boxes go on to the handler that was there before.
class BoxesBesideTheWindow
{
public:
    BoxesBesideTheWindow()
    {
        previous_ = platform::setMessageBoxHandler([this](const platform::MessageBoxRequest &request) {
            shownWithTheWindow_ = KardimoPN512Form && KardimoPN512Form->isVisible();
            return previous_(request);
        });
    }
    ~BoxesBesideTheWindow() { platform::setMessageBoxHandler(previous_); }
    BoxesBesideTheWindow(const BoxesBesideTheWindow &) = delete;
    BoxesBesideTheWindow &operator=(const BoxesBesideTheWindow &) = delete;

    bool shownWithTheWindow() const { return shownWithTheWindow_; }

private:
    platform::MessageBoxHandler previous_;
    bool shownWithTheWindow_ = false;
};

// The bytes followed by zeros up to the size.
inline Bytes padded(Bytes head, size_t size = 24)
{
    head.resize(size, 0);
    return head;
}

// The bytes in upper-case hexadecimal.
inline QString hex(const Bytes &bytes)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())).toHex().toUpper());
}

// The record "Vytvořit čip" writes with the given fixed part (text, so no length byte): every permission,
// every weekday, the whole day, every user number.
inline Bytes simpleChipRecord(const QByteArray &fixed)
{
    Bytes record(48, 0);
    std::copy(fixed.begin(), fixed.end(), record.begin());
    std::fill(record.begin() + 24, record.begin() + 39, uint8_t(0xFF));
    record[39] = 0x7F;
    record[42] = 24;
    record[46] = 0xFF;
    record[47] = 0xFF;
    return record;
}

// One data block as the reader received it (plain loads only: the data as sent).
struct ReceivedLoad
{
    uint8_t kind;
    uint8_t offset;
    Bytes data;
    size_t frameLength;
};

inline std::vector<ReceivedLoad> receivedLoads(const ReaderSim &sim)
{
    std::vector<ReceivedLoad> loads;
    for (const Frame &frame : sim.receivedFrames()) {
        if (frame.size() >= 11 && frame[0] == 4 && frame[6] == 45) {
            const size_t overhead = frame[8] == 2 ? 19 : 11;
            loads.push_back(
                {frame[7], frame[9], Bytes(frame.begin() + 10, frame.end() - long(overhead - 10)), frame.size()});
        }
    }
    return loads;
}

// The short commands the reader received: (command, parameter).
inline std::vector<std::pair<uint8_t, uint8_t>> receivedShortCommands(const ReaderSim &sim)
{
    std::vector<std::pair<uint8_t, uint8_t>> commands;
    for (const Frame &frame : sim.receivedFrames()) {
        if (frame.size() == 8 && frame[0] == 3)
            commands.emplace_back(frame[4], frame[6]);
    }
    return commands;
}

inline size_t countShortCommand(const ReaderSim &sim, uint8_t command)
{
    size_t count = 0;
    for (const auto &c : receivedShortCommands(sim))
        count += c.first == command ? 1 : 0;
    return count;
}

// A chip answer frame as the reader sends it: [4, 255, 1, L, 0, n, 44, code, status, data...].
inline Frame chipAnswer(uint8_t code, uint8_t status, const Bytes &data = {})
{
    Bytes payload = {0, uint8_t(3 + data.size()), protocol::ChipAnswer, code, status};
    payload.insert(payload.end(), data.begin(), data.end());
    return ReaderSim::makeFrame(4, payload);
}

inline Frame acknowledgement(const Frame &received)
{
    return ReaderSim::makeFrame(2, {0, received[0], received.back()});
}

// Whether the frame is the short command 44 (start a chip command).
inline bool isChipCommand(const Frame &frame)
{
    return frame.size() == 8 && frame[0] == 3 && frame[4] == protocol::StartChipCommand;
}

// The windows, a started simulator with the port open, and salt bytes that can be recognised. The program's
// code table is zero again once the fixture is gone.
class ChipWindowFixture
{
    // Outlives the windows, which may still talk to it as they close.
    ReaderOnPort reader;

public:
    ChipWindowFixture()
    {
        forgetOwedReplies(); // what an earlier test's reader still owed is gone with it
        previousRandom = platform::setRandomBytesSource([](uint8_t *data, size_t count) {
            for (size_t i = 0; i < count; ++i)
                data[i] = uint8_t(0x10 + i);
        });
        windows = std::make_unique<AppFixture>();
        KardimoPN512Form->show();
    }
    ~ChipWindowFixture()
    {
        windows.reset();
        platform::setRandomBytesSource(previousRandom);
    }

    // The code table of the program and of the reader.
    void useCodeTable(const ReaderSim::CodeTable &table)
    {
        std::copy(table.begin(), table.end(), CODETABLE.begin());
        sim->setCodeTable(table);
    }
    // Access level 2 with real salts, under a random code table drawn from the seed (one under which the
    // cipher does not give back every block of odd length).
    void useLevel2(unsigned seed)
    {
        platform::setRandomBytesSource({});
        std::mt19937 random(seed);
        ReaderSim::CodeTable table;
        for (uint8_t &b : table)
            b = uint8_t(random());
        useCodeTable(table);
        sim->setAccessLevel(2);
    }

    Ui::TKardimoPN512Form *ui() const { return KardimoPN512Form->ui; }
    QList<platform::MessageBoxRequest> &boxes() const { return windows->boxes; }
    QList<platform::ModalResult> &answers() const { return windows->answers; }

    ReaderSim *const sim = &reader.sim;
    std::unique_ptr<AppFixture> windows;
    const bool started = reader.opened;

private:
    platform::RandomBytesSource previousRandom;
};
