#pragma once
// The reader simulator: stands in for the Kardimo PN512 behind its USB serial adapter. It owns the master
// side of a pseudo-terminal; the program opens the slave path as it would open the adapter. It parses the
// "Message:" frames it receives, records them, answers them from its model of the reader and offers fault
// knobs (lost answers, busy frames, garbage, wrong checksums, delays, a throttled line, hang-up).
//
//     ReaderSim sim;
//     sim.start();                 // runs on its own thread
//     openSimulatorPort(sim);      // SimPort.h: the slave opened as the program opens a port
//
// All members may be called from any thread while the simulator runs.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "link/hardware.h"
#include "link/protocol.h"
#include "sim/SimChip.h"
#include "sim/SimLineFaults.h"

class ReaderSim
{
public:
    using Frame = std::vector<uint8_t>;
    // Answers a received frame in place of the model: nullopt lets the model answer.
    using Responder = std::function<std::optional<std::vector<Frame>>(const Frame &received)>;
    // Told of every frame as it is received ('r') or sent ('t'); called on the simulator's thread with its
    // lock held, so it must return at once (queue, never block on output) and must not call back into
    // the simulator.
    using FrameLog = std::function<void(char direction, const Frame &frame)>;

    static constexpr uint8_t PC_ADDRESS = protocol::PcAddress;
    // The reader's own bus address: it answers only frames sent to it.
    static constexpr uint8_t READER_ADDRESS = 1;
    // What the record keeps at most: the latest frames and the latest characters received.
    static constexpr size_t RECORD_FRAMES = 20000;
    static constexpr size_t RECORD_CHARACTERS = 1 << 20;
    static constexpr size_t FLASH_SIZE = 480;
    static constexpr size_t PASSWORD_OFFSET = 392;
    static constexpr size_t PASSWORD_SIZE = 16;

    ReaderSim();
    ~ReaderSim();
    ReaderSim(const ReaderSim &) = delete;
    ReaderSim &operator=(const ReaderSim &) = delete;

    // Opens the pseudo-terminal and starts the thread; false (with errorText()) when the pty cannot be had.
    bool start();
    void stop();
    std::string slavePath() const;
    std::string errorText() const;

    // A complete frame: type, destination, source, length, payload, checksum.
    static Frame makeFrame(uint8_t type, const std::vector<uint8_t> &payload, uint8_t destination = PC_ADDRESS,
                           uint8_t source = 1);
    static std::string lineText(const Frame &frame);
    static uint8_t checksum(const uint8_t *bytes, size_t count);

    // ---- What it received ----
    // The frames received in order, damaged ones and ones for other bus addresses included (the reader
    // answers only frames to its address whose checksum holds); the latest RECORD_FRAMES of them.
    std::vector<Frame> receivedFrames() const;
    // Frames received in all since start (or the last clearReceived), also those the record let go.
    size_t receivedCount() const;
    // Blocks until at least count frames have been received in all, or the time is up.
    bool waitForReceived(size_t count, std::chrono::milliseconds timeout) const;
    void clearReceived();
    // The characters received since start (or the last clearReceived); the latest RECORD_CHARACTERS.
    std::string receivedText() const;
    // Characters that crossed the line, both directions.
    uint64_t charactersReceived() const;
    uint64_t charactersSent() const;

    // ---- Sending on its own (delayMs from now) ----
    void sendText(const std::string &text, int delayMs = 0);
    void sendFrame(const Frame &frame, int delayMs = 0);

    // ---- Fault knobs ----
    // Drops everything the next count answered frames would get back.
    void dropAnswers(int count);
    // Sent before every answer until cleared with an empty text.
    void setGarbageBeforeAnswers(const std::string &text);
    // The next count answers carry a wrong checksum.
    void corruptChecksums(int count);
    // Answers leave this long after the frame they answer arrived.
    void setAnswerDelay(int ms);
    // While an answer is held back by the delay, a busy frame asking for busyMs goes out every intervalMs
    // (the first at once). busyMs 0 turns them off.
    void setBusy(uint8_t busyMs, int intervalMs);
    // Throttles both directions to baud (10 bits a character); 0: as fast as the pty goes.
    void setBaudRate(int baud);
    // Closes the master side: the program's port sees the line hang up by the time this returns.
    void hangUp();
    // Hangs up on the next received frame that `which` accepts: before the reader carries it out, or after
    // it has (a chip command then runs on the chip that is on) while its answer is still to go out. Either
    // way no answer to it leaves. An empty test clears it.
    enum class HangUpMoment : uint8_t { BeforeCarryingOut, AfterCarryingOut };
    void hangUpOn(SimLineFaults::FrameTest which, HangUpMoment moment);
    // A reader busy for ever on the received frames that `which` accepts: such a frame is neither carried
    // out nor answered, and from the first of them on a busy frame asking for busyMs goes out every
    // intervalMs (the first at once), whatever else arrives, until the test is cleared (an empty one) or the
    // line is closed. Other frames are answered as ever.
    void busyForeverOn(SimLineFaults::FrameTest which, uint8_t busyMs, int intervalMs);
    // The faults of a poor line (SimLineFaults.h): lost requests, answers held back past the PC's wait,
    // and every fault at once drawn at random (nullopt: off). Lost requests are not recorded as received.
    void setRandomFaults(const std::optional<SimLineFaults::Random> &faults);
    void holdBackAnswer(int ms, SimLineFaults::FrameTest which = {}, bool loseNext = true);
    void loseRequests(int count);
    SimLineFaults::Counts faultCounts() const;
    // Blocks until nothing is waiting to go out (late answers included), or the time is up.
    bool waitUntilQuiet(std::chrono::milliseconds timeout) const;
    void setResponder(Responder responder);
    void setFrameLog(FrameLog log);

    // ---- The model of the reader ----
    using Flash = std::array<uint8_t, FLASH_SIZE>;
    using CodeTable = std::array<uint8_t, 256>;

    void setDeviceType(uint16_t type);
    void setVersion(int first, int second, int third);
    // false: the version request is answered with code 0 (no version).
    void setHasVersion(bool hasVersion);
    // The whole FLASH image; its bytes 0..255 are the reader's code table, 392..407 its password.
    // FLASH requests are answered only in configuration mode after a granted login; written blocks are
    // kept aside (deciphered at level 2 with the table in force) until the completion frame commits them.
    void setFlash(const Flash &image);
    Flash flash() const;
    void setCodeTable(const CodeTable &table);
    // At most 16 bytes are kept (zero-padded in the image).
    void setPassword(const std::string &password);
    // The access level a correct password gets (default 1; 2: enciphered transfers).
    void setAccessLevel(uint8_t level);
    // The login challenge's 8 bytes: fixed ones for repeatable tests; nullopt (the default): fresh random
    // bytes for each challenge.
    void setFixedChallenge(std::optional<std::array<uint8_t, 8>> challenge);
    // The bytes the reader draws (login challenges, salts) from a generator with this seed, so that runs
    // with the same seed see the same bytes, yet each challenge is a new one; nullopt (the default): the
    // operating system's generator.
    void setRandomSeed(std::optional<uint32_t> seed);
    // The jumper that allows the factory configuration (default set).
    void setRecoveryJumper(bool set);
    bool inConfigurationMode() const;
    // The access level of the last login verdict (0 after a refusal, a new challenge or before any login).
    uint8_t grantedLevel() const;
    // The image the reader starts with and restores on a factory configuration: a valid configuration
    // (device ID 1, relay 3 s, DESFire application 1 file 1 with a DES key, byte and LED order as read)
    // with an all-zero code table and an empty password.
    static Flash factoryFlash();

    // ---- The chip on the reader ----
    // A pending chip command runs as soon as a chip is put on. The chip is reported as the last chip in
    // the form set with setLastCardReport.
    void putChip(const SimChip &chip);
    // Takes the chip off; the reader still reports it as the last chip.
    void removeChip();
    // Takes the chip off just before the next received frame that `which` accepts is carried out (a chip
    // taken away while the program works); an empty test clears it.
    void removeChipOn(SimLineFaults::FrameTest which);
    // Puts another chip on in place of the one there just before the next received frame that `which`
    // accepts is carried out (a chip swapped while the program works); it is then the last chip. An empty
    // test clears it.
    void putChipOn(SimLineFaults::FrameTest which, const SimChip &chip);
    // The chip on the reader as the commands left it.
    std::optional<SimChip> chip() const;
    // The blocks loaded for chip commands as the reader holds them, deciphered, by data kind (1..6).
    SimChipData loadedData() const;
    // The code of the chip command waiting for a chip (0: none).
    uint8_t pendingChipCommand() const;
    // The form of the last-card report (short command 14).
    enum class LastCardReport : uint8_t {
        Card = protocol::CardReport,                         // type not given, the ID plain
        Confirmation = protocol::ConfirmationReport,         // type and ID plain
        Enciphered = protocol::EncipheredReport,             // type and ID enciphered with a salt
        DoublyEnciphered = protocol::DoublyEncipheredReport, // enciphered with the login key, then with a salt
        KeyExpired = 0x03                                    // the key-expired frame instead of a report
    };
    // The form for chips put on without one of their own (default: Confirmation, which names the type).
    void setLastCardReport(LastCardReport form);
    // A chip that the reader reports in a form of its own.
    void putChip(const SimChip &chip, LastCardReport form);

private:
    struct Pending
    {
        std::chrono::steady_clock::time_point due;
        std::string text;
    };

    void run();
    void wake();
    void readFromLine();
    void parseReceived();
    void handleFrame(const Frame &frame, std::chrono::steady_clock::time_point arrived);
    std::vector<Frame> answerFromModel(const Frame &frame);
    void schedule(std::chrono::steady_clock::time_point due, std::string text);
    void writeDue();
    void closeLine();
    void closeLineIfAsked();
    std::chrono::nanoseconds characterTime() const;

    mutable std::mutex mutex_;
    mutable std::condition_variable receivedChanged_;
    std::condition_variable lineClosed_;
    std::thread thread_;
    bool running_ = false;
    bool stopping_ = false;
    bool hangUpAsked_ = false; // another thread waits for the line's close
    int master_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::string slavePath_;
    std::string error_;

    std::string rxBuffer_;
    std::string rxText_;
    std::deque<Frame> received_;
    size_t receivedTotal_ = 0;
    uint64_t rxCount_ = 0;
    uint64_t txCount_ = 0;
    std::chrono::steady_clock::time_point rxLineFree_{};
    std::chrono::steady_clock::time_point txNextChar_{};

    std::deque<Pending> outgoing_;
    std::string wire_;

    int dropAnswers_ = 0;
    std::string garbage_;
    int corruptChecksums_ = 0;
    int answerDelayMs_ = 0;
    uint8_t busyMs_ = 0;
    int busyIntervalMs_ = 0;
    int baud_ = 0;
    Responder responder_;
    FrameLog log_;
    SimLineFaults lineFaults_;

    std::vector<Frame> configurationAnswer(const Frame &frame);
    std::vector<Frame> shortCommandAnswer(const Frame &frame);
    std::vector<Frame> dataFrameAnswer(const Frame &frame);
    std::vector<Frame> loginVerdict(const Frame &frame);
    std::vector<Frame> flashRead(const Frame &frame);
    std::vector<Frame> flashWrite(const Frame &frame);
    std::vector<Frame> flashComplete(const Frame &frame);
    bool flashAccess() const;
    std::vector<Frame> loadChipData(const Frame &frame);
    std::vector<Frame> runPendingChipCommand();
    std::vector<Frame> lastCardReport();
    void sendAnswers(const Frame &request, std::vector<Frame> answers, std::chrono::steady_clock::time_point arrived);
    CodeTable codeTable() const;

    uint16_t deviceType_ = KARDIMO_PN512_DEVICE_TYPE;
    int version_[3] = {1, 3, 2016};
    bool hasVersion_ = true;
    Flash flash_ = factoryFlash();
    std::optional<Flash> staged_; // a write in progress, committed by the completion frame
    uint8_t accessLevel_ = 1;
    bool jumper_ = true;
    bool configMode_ = false;
    std::optional<std::array<uint8_t, 8>> challenge_;
    std::optional<std::array<uint8_t, 8>> fixedChallenge_;
    uint8_t grantedLevel_ = 0;
    std::array<uint8_t, 8> loginKey_{};

    std::random_device random_; // the operating system's generator
    std::optional<std::mt19937> seeded_;
    uint8_t randomByte();

    std::optional<SimChip> chip_;
    std::optional<SimChip> lastChip_;
    SimChipData chipData_;
    uint8_t pendingChip_ = 0;
    Frame pendingRequest_; // the short command that armed it
    SimLineFaults::FrameTest removeChipOn_;
    SimLineFaults::FrameTest putChipOn_;
    SimLineFaults::FrameTest hangUpOn_;
    SimLineFaults::FrameTest busyForeverOn_;
    uint8_t foreverBusyMs_ = 0;
    int foreverBusyIntervalMs_ = 1;
    std::optional<std::chrono::steady_clock::time_point> nextForeverBusy_; // while the busy frames go on
    void sendForeverBusyWhenDue();
    HangUpMoment hangUpMoment_ = HangUpMoment::BeforeCarryingOut;
    std::optional<SimChip> chipToPutOn_;
    LastCardReport reportForm_ = LastCardReport::Confirmation;
    std::optional<LastCardReport> lastChipReport_; // the last chip's own form
};
