/*
 * Simulates the reader on a pseudo-terminal. start opens the master side and a wake pipe and runs
 * a thread that polls both, while the program under test opens slavePath(). Received characters
 * are parsed into frames (readFromLine, parseReceived, handleFrame), recorded, passed through the
 * fault knobs and test hooks, and answered by the responder or the built-in model (configuration,
 * short commands, login, chip commands, flash). Answers are scheduled as text in outgoing_, moved
 * by writeDue onto wire_ and written at the set baud rate. All state sits under mutex_. Setters
 * lock it and, where the thread must act sooner, call wake() only after releasing it, since wake
 * takes the lock itself.
 */
#include "sim/ReaderSim.h"

#include "link/crypt.h"
#include "link/hardware.h"
#include "link/protocol.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;
using namespace protocol;

namespace {

constexpr size_t PREFIX_LENGTH = LinePrefixLength;

// Any character that is not 0-9 or A-F gives -1, which parseReceived takes as a reason to
// resynchronise.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1; // the reader takes upper case only
}

// With VMIN and VTIME zero a read returns at once with whatever is there. A descriptor whose
// attributes cannot be read is left as it is.
void makeRaw(int fd)
{
    termios attributes{};
    if (tcgetattr(fd, &attributes) != 0)
        return;
    cfmakeraw(&attributes);
    attributes.c_cc[VMIN] = 0;
    attributes.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &attributes);
}

} // namespace

ReaderSim::ReaderSim() = default;

ReaderSim::~ReaderSim()
{
    stop();
}

// A second start while running returns true and changes nothing. On any failure error_ names the
// failing step, the master is closed and no thread starts.
bool ReaderSim::start()
{
    std::lock_guard lock(mutex_);
    if (running_)
        return true;
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        error_ = std::string("pseudo-terminal: ") + std::strerror(errno);
        if (master_ >= 0)
            close(master_);
        master_ = -1;
        return false;
    }
    char name[128] = {};
    if (ptsname_r(master_, name, sizeof name) != 0) {
        error_ = std::string("ptsname: ") + std::strerror(errno);
        close(master_);
        master_ = -1;
        return false;
    }
    slavePath_ = name;
    // Raw mode from the start keeps the terminal from echoing or line-editing anything; the settings stay
    // with the terminal while the master side is open. No slave descriptor of ours stays open: like the
    // adapter's far end, the simulator holds nothing that the program could take for another program
    // holding the adapter.
    const int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave >= 0) {
        makeRaw(slave);
        close(slave);
    }
    // The master must not block: readFromLine reads until nothing is left, and writeDue writes
    // only what the line takes at once.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        close(master_);
        master_ = -1;
        return false;
    }
    wakeRead_ = pipeEnds[0];
    wakeWrite_ = pipeEnds[1];
    stopping_ = false;
    running_ = true;
    // running_ and stopping_ are set under the lock before the thread exists, so run sees them
    // from its first iteration.
    thread_ = std::thread([this] { run(); });
    return true;
}

void ReaderSim::stop()
{
    {
        std::lock_guard lock(mutex_);
        if (!running_)
            return;
        // stopping_ is set under the lock, but wake is called after releasing it. The thread is
        // joined before the descriptors close, so it never polls a closed one. A stop while not
        // running returns at once.
        stopping_ = true;
    }
    wake();
    thread_.join();
    std::lock_guard lock(mutex_);
    running_ = false;
    for (int *fd : {&master_, &wakeRead_, &wakeWrite_}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

std::string ReaderSim::slavePath() const
{
    std::lock_guard lock(mutex_);
    return slavePath_;
}

std::string ReaderSim::errorText() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

uint8_t ReaderSim::checksum(const uint8_t *bytes, size_t count)
{
    // The sum is taken modulo 256 by the final cast; for example, bytes 0xF0 and 0x20 sum to 0x110
    // and give 0x10.
    unsigned sum = 0;
    for (size_t k = 0; k < count; ++k)
        sum += bytes[k];
    return uint8_t(sum);
}

ReaderSim::Frame ReaderSim::makeFrame(uint8_t type, const std::vector<uint8_t> &payload, uint8_t destination,
                                      uint8_t source)
{
    // The layout is [type, destination, source, total length, payload, checksum]. The length byte
    // counts the whole frame, so a 3-byte payload gives a length of 8.
    Frame frame(payload.size() + 5);
    frame[0] = type;
    frame[1] = destination;
    frame[2] = source;
    frame[3] = uint8_t(frame.size());
    std::copy(payload.begin(), payload.end(), frame.begin() + 4);
    frame.back() = checksum(frame.data(), frame.size() - 1);
    return frame;
}

std::string ReaderSim::lineText(const Frame &frame)
{
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    // No line end is added: frames follow one another directly after the prefix, for example byte
    // 0x5A becomes "5A".
    std::string text = LinePrefix;
    for (uint8_t byte : frame) {
        text += DIGITS[byte >> 4];
        text += DIGITS[byte & 15];
    }
    return text;
}

// ---- Record ----

std::vector<ReaderSim::Frame> ReaderSim::receivedFrames() const
{
    std::lock_guard lock(mutex_);
    // Holds the latest RECORD_FRAMES frames at most, oldest first.
    return {received_.begin(), received_.end()};
}

size_t ReaderSim::receivedCount() const
{
    std::lock_guard lock(mutex_);
    // Counts every recorded frame since the last clearReceived, also those already pushed out of
    // the record; lost requests are never counted.
    return receivedTotal_;
}

bool ReaderSim::waitForReceived(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    // Woken by handleFrame on each recorded frame; returns true as soon as the total reaches count
    // and false when the timeout passes first. A count of 0 is met at once.
    return receivedChanged_.wait_for(lock, timeout, [&] { return receivedTotal_ >= count; });
}

void ReaderSim::clearReceived()
{
    std::lock_guard lock(mutex_);
    // The character counters rxCount_ and txCount_ stay as they are.
    received_.clear();
    receivedTotal_ = 0;
    rxText_.clear();
}

std::string ReaderSim::receivedText() const
{
    std::lock_guard lock(mutex_);
    return rxText_;
}

uint64_t ReaderSim::charactersReceived() const
{
    std::lock_guard lock(mutex_);
    return rxCount_;
}

uint64_t ReaderSim::charactersSent() const
{
    std::lock_guard lock(mutex_);
    return txCount_;
}

// ---- Sending and knobs ----

void ReaderSim::sendText(const std::string &text, int delayMs)
{
    {
        std::lock_guard lock(mutex_);
        // delayMs counts from now. schedule orders by due time, so a later call with a shorter
        // delay can go out first; wake makes the thread shorten its poll for the new deadline.
        schedule(Clock::now() + std::chrono::milliseconds(delayMs), text);
    }
    wake();
}

void ReaderSim::sendFrame(const Frame &frame, int delayMs)
{
    {
        std::lock_guard lock(mutex_);
        // The log is called under the mutex, with 't' for sent frames and 'r' for received ones.
        if (log_)
            log_('t', frame);
    }
    sendText(lineText(frame), delayMs);
}

void ReaderSim::dropAnswers(int count)
{
    std::lock_guard lock(mutex_);
    // The next count non-empty answers are dropped whole, before any line fault is consulted.
    dropAnswers_ = count;
}

void ReaderSim::setGarbageBeforeAnswers(const std::string &text)
{
    std::lock_guard lock(mutex_);
    garbage_ = text;
}

void ReaderSim::corruptChecksums(int count)
{
    std::lock_guard lock(mutex_);
    corruptChecksums_ = count;
}

void ReaderSim::setAnswerDelay(int ms)
{
    std::lock_guard lock(mutex_);
    answerDelayMs_ = std::max(0, ms);
}

void ReaderSim::setBusy(uint8_t busyMs, int intervalMs)
{
    std::lock_guard lock(mutex_);
    busyMs_ = busyMs;
    // The interval is at least 1 ms so that the busy-frame loop in sendAnswers ends.
    busyIntervalMs_ = std::max(1, intervalMs);
}

void ReaderSim::setBaudRate(int baud)
{
    std::lock_guard lock(mutex_);
    // A rate of 0 means no throttling: the whole of wire_ is written whenever the master is
    // writable.
    baud_ = std::max(0, baud);
}

void ReaderSim::hangUp()
{
    std::unique_lock lock(mutex_);
    // Once it stops, the thread may already be gone, and stop() closes the line anyway.
    if (!running_ || stopping_ || std::this_thread::get_id() == thread_.get_id()) {
        closeLine();
        return;
    }
    // The thread closes the line itself, outside its poll: a descriptor closed while a poll holds it stays
    // open until the poll returns, and the port would not see the hang-up until then.
    hangUpAsked_ = true;
    lock.unlock();
    wake();
    lock.lock();
    // Returns only after the thread has run closeLineIfAsked, so the line is closed by then. On
    // the thread itself this wait could never end, which is why that case closes directly above.
    lineClosed_.wait(lock, [this] { return !hangUpAsked_; });
}

void ReaderSim::closeLine()
{
    // Runs with the mutex held. With master_ at -1, run polls only the wake pipe and writeDue
    // writes nothing.
    if (master_ >= 0)
        close(master_);
    master_ = -1;
    // What was on its way either side is gone with the line.
    outgoing_.clear();
    wire_.clear();
    rxBuffer_.clear();
    nextForeverBusy_.reset();
}

void ReaderSim::closeLineIfAsked()
{
    // The thread calls this both before and after each poll, so a waiting hangUp is released
    // within one loop iteration.
    if (!hangUpAsked_)
        return;
    closeLine();
    hangUpAsked_ = false;
    lineClosed_.notify_all();
}

void ReaderSim::hangUpOn(SimLineFaults::FrameTest which, HangUpMoment moment)
{
    std::lock_guard lock(mutex_);
    // This is a one-shot hook: handleFrame clears it on the first matching frame.
    hangUpOn_ = std::move(which);
    hangUpMoment_ = moment;
}

void ReaderSim::busyForeverOn(SimLineFaults::FrameTest which, uint8_t busyMs, int intervalMs)
{
    {
        std::lock_guard lock(mutex_);
        busyForeverOn_ = std::move(which);
        foreverBusyMs_ = busyMs;
        foreverBusyIntervalMs_ = std::max(1, intervalMs);
        // Clearing the test also stops a busy sequence already under way.
        if (!busyForeverOn_)
            nextForeverBusy_.reset();
    }
    wake();
}

void ReaderSim::sendForeverBusyWhenDue()
{
    const auto now = Clock::now();
    // Busy frames go on every interval from the time handleFrame set nextForeverBusy_, until
    // closeLine or a cleared test resets it.
    if (!nextForeverBusy_ || *nextForeverBusy_ > now)
        return;
    const Frame busy = makeFrame(BusyType, {0, foreverBusyMs_});
    if (log_)
        log_('t', busy);
    schedule(now, lineText(busy));
    nextForeverBusy_ = now + std::chrono::milliseconds(foreverBusyIntervalMs_);
}

void ReaderSim::setRandomFaults(const std::optional<SimLineFaults::Random> &faults)
{
    std::lock_guard lock(mutex_);
    // The fault knobs live in lineFaults_, which handleFrame and sendAnswers consult under the
    // same lock.
    lineFaults_.setRandom(faults);
}

void ReaderSim::holdBackAnswer(int ms, SimLineFaults::FrameTest which, bool loseNext)
{
    std::lock_guard lock(mutex_);
    lineFaults_.holdBackAnswer(ms, std::move(which), loseNext);
}

void ReaderSim::loseRequests(int count)
{
    std::lock_guard lock(mutex_);
    lineFaults_.loseRequests(count);
}

SimLineFaults::Counts ReaderSim::faultCounts() const
{
    std::lock_guard lock(mutex_);
    return lineFaults_.counts();
}

bool ReaderSim::waitUntilQuiet(std::chrono::milliseconds timeout) const
{
    // The loop checks every 2 ms until nothing is scheduled or waiting on the wire; text already
    // written to the terminal counts as sent.
    const auto end = Clock::now() + timeout;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (outgoing_.empty() && wire_.empty())
                return true;
        }
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void ReaderSim::setResponder(Responder responder)
{
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

void ReaderSim::setFrameLog(FrameLog log)
{
    std::lock_guard lock(mutex_);
    log_ = std::move(log);
}

void ReaderSim::setDeviceType(uint16_t type)
{
    std::lock_guard lock(mutex_);
    deviceType_ = type;
}

void ReaderSim::setVersion(int first, int second, int third)
{
    std::lock_guard lock(mutex_);
    version_[0] = first;
    version_[1] = second;
    version_[2] = third;
}

void ReaderSim::setHasVersion(bool hasVersion)
{
    std::lock_guard lock(mutex_);
    hasVersion_ = hasVersion;
}

void ReaderSim::setFlash(const Flash &image)
{
    std::lock_guard lock(mutex_);
    flash_ = image;
}

ReaderSim::Flash ReaderSim::flash() const
{
    std::lock_guard lock(mutex_);
    return flash_;
}

void ReaderSim::setCodeTable(const CodeTable &table)
{
    std::lock_guard lock(mutex_);
    // The table is written over the start of the flash image. codeTable() reads its first 256
    // bytes back as the key table for every cipher call.
    std::copy(table.begin(), table.end(), flash_.begin());
}

void ReaderSim::setPassword(const std::string &password)
{
    std::lock_guard lock(mutex_);
    // The password is stored zero-padded to PASSWORD_SIZE, and a longer one is cut. loginVerdict
    // compares only up to the first zero byte.
    for (size_t k = 0; k < PASSWORD_SIZE; ++k)
        flash_[PASSWORD_OFFSET + k] = k < password.size() ? uint8_t(password[k]) : 0;
}

void ReaderSim::setAccessLevel(uint8_t level)
{
    std::lock_guard lock(mutex_);
    accessLevel_ = level;
}

void ReaderSim::setFixedChallenge(std::optional<std::array<uint8_t, 8>> challenge)
{
    std::lock_guard lock(mutex_);
    fixedChallenge_ = challenge;
}

void ReaderSim::setRandomSeed(std::optional<uint32_t> seed)
{
    std::lock_guard lock(mutex_);
    // A seed makes challenges and salts repeat the same sequence; nullopt goes back to random_.
    seeded_.reset();
    if (seed)
        seeded_.emplace(*seed);
}

uint8_t ReaderSim::randomByte()
{
    // The low byte of the engine's output is used. The caller holds the mutex.
    return uint8_t(seeded_ ? (*seeded_)() : random_());
}

void ReaderSim::setRecoveryJumper(bool set)
{
    std::lock_guard lock(mutex_);
    jumper_ = set;
}

bool ReaderSim::inConfigurationMode() const
{
    std::lock_guard lock(mutex_);
    return configMode_;
}

uint8_t ReaderSim::grantedLevel() const
{
    std::lock_guard lock(mutex_);
    return grantedLevel_;
}

ReaderSim::Flash ReaderSim::factoryFlash()
{
    // A configuration the configurator reads and writes back as it stands: every field within the range
    // its check allows, the lists showing one of their items. Code table, password and all else zero.
    Flash image{};
    image[256] = 1;    // device ID
    image[259] = 0x88; // message type from the unit: "Karta"
    image[260] = 30;   // relay time 3.0 s, in tenths, little-endian
    for (size_t k = 0; k < 8; ++k)
        image[273 + k] = uint8_t(k + 1); // byte order 1,2,...,8: as read
    image[320] = 1;                      // DESFire application 1 (big-endian, 318..320)
    image[321] = 1;                      // DESFire file 1
    image[322] = 0x0A;                   // authentication "Základní"
    image[323] = 1;                      // key type DES
    for (size_t k = 0; k < 3; ++k)
        image[458 + k] = uint8_t(k + 1); // LED order 1,2,3: unchanged
    return image;
}

ReaderSim::CodeTable ReaderSim::codeTable() const
{
    CodeTable table;
    std::copy(flash_.begin(), flash_.begin() + 256, table.begin());
    return table;
}

// ---- The chip ----

void ReaderSim::putChip(const SimChip &chip)
{
    {
        std::lock_guard lock(mutex_);
        // The chip also becomes the last chip for last-card reports, and a form given earlier with
        // putChip(chip, form) no longer applies.
        chip_ = chip;
        lastChip_ = chip;
        lastChipReport_.reset();
        // A command that was waiting runs now. Its answers leave under the faults of the request
        // that armed it.
        if (pendingChip_ != 0) {
            const Frame request = pendingRequest_;
            sendAnswers(request, runPendingChipCommand(), Clock::now());
        }
    }
    wake();
}

void ReaderSim::removeChip()
{
    std::lock_guard lock(mutex_);
    // pendingChip_ and lastChip_ stay: a pending command waits for the next chip, and the last
    // card report still names the removed one.
    chip_.reset();
}

void ReaderSim::removeChipOn(SimLineFaults::FrameTest which)
{
    std::lock_guard lock(mutex_);
    removeChipOn_ = std::move(which);
}

void ReaderSim::putChipOn(SimLineFaults::FrameTest which, const SimChip &chip)
{
    std::lock_guard lock(mutex_);
    putChipOn_ = std::move(which);
    // The chip is kept only while a test is set.
    chipToPutOn_ = putChipOn_ ? std::optional<SimChip>(chip) : std::nullopt;
}

std::optional<SimChip> ReaderSim::chip() const
{
    std::lock_guard lock(mutex_);
    return chip_;
}

SimChipData ReaderSim::loadedData() const
{
    std::lock_guard lock(mutex_);
    return chipData_;
}

uint8_t ReaderSim::pendingChipCommand() const
{
    std::lock_guard lock(mutex_);
    return pendingChip_;
}

void ReaderSim::setLastCardReport(LastCardReport form)
{
    std::lock_guard lock(mutex_);
    reportForm_ = form;
}

void ReaderSim::putChip(const SimChip &chip, LastCardReport form)
{
    putChip(chip);
    std::lock_guard lock(mutex_);
    // Set after putChip, so its reset of the override does not undo this form.
    lastChipReport_ = form;
}

// A data block for a chip command: [4, a, 255, L, 0, inner length, 45, kind, 0 or 2, offset, data,
// (8 salt bytes when enciphered), checksum]. Acknowledged with the low byte of the data's sum plus its
// length, taken after deciphering.
std::vector<ReaderSim::Frame> ReaderSim::loadChipData(const Frame &frame)
{
    // Byte 8 is the level. The overhead is 10 header bytes plus the checksum, with 8 more for the
    // salt when enciphered; for example, a clear frame of 15 bytes carries 4 data bytes.
    const bool enciphered = frame[8] == EncipheredLevel;
    const size_t overhead = enciphered ? 19 : 11;
    if (frame.size() < overhead)
        return {makeFrame(ShortCommandType, {LoadDataBlock, 0, 0})};
    const size_t count = frame.size() - overhead;
    std::vector<uint8_t> data(frame.begin() + 10, frame.begin() + 10 + long(count));
    if (enciphered && count > 0) {
        std::array<uint8_t, 8> salt;
        std::copy_n(frame.begin() + 10 + long(count), 8, salt.begin());
        // The salt cipher is undone first, then the login key's.
        decryptHkx(codeTable(), salt.data(), data.data(), 8, int32_t(count), int32_t(3 * count));
        decryptHkx(codeTable(), loginKey_.data(), data.data(), 8, int32_t(count), int32_t(3 * count));
    }
    if (!chipData_.load(frame[7], frame[9], data))
        return {makeFrame(ShortCommandType, {LoadDataBlock, 0, 0})};
    // For example, data {1, 2, 3} sums to 6 and adds its length 3, giving 9. A block that
    // chipData_ refuses is answered with zeros instead.
    const uint8_t sum = uint8_t(checksum(data.data(), data.size()) + count);
    return {makeFrame(ShortCommandType, {LoadDataBlock, LoadDataBlock, sum})};
}

// The answer of the pending chip command: [4, 255, 1, L, 0, inner length, 44, code, status, ...]; a record
// read carries byte 9 (2: enciphered with the login key) and the record, then a name frame follows.
std::vector<ReaderSim::Frame> ReaderSim::runPendingChipCommand()
{
    // chip_ must be present. pending is cleared first so the command runs only once.
    const uint8_t code = pendingChip_;
    pendingChip_ = 0;
    if (code == ChipIdentify) {
        // Identify: [.., 44, 1, 0, 0 or 2, type, ID length, 16 bytes of ID (enciphered at level 2)].
        std::array<uint8_t, 16> id{};
        const size_t length = std::min<size_t>(chip_->id.size(), id.size());
        std::copy_n(chip_->id.begin(), length, id.begin());
        const bool enciphered = grantedLevel_ == EncipheredLevel;
        if (enciphered)
            encryptHkx(codeTable(), loginKey_.data(), id.data(), 8, 16, 48);
        // Byte 1 is always the payload size minus 2; here 24 bytes give 22.
        Frame payload = {0,           22,
                         ChipAnswer,  ChipIdentify,
                         0,           uint8_t(enciphered ? EncipheredLevel : 0),
                         chip_->type, uint8_t(length)};
        payload.resize(payload.size() + id.size());
        std::copy(id.begin(), id.end(), payload.begin() + 8);
        lastChip_ = chip_;
        return {makeFrame(DataFrameType, payload)};
    }
    const SimChipAnswer result = runChipCommand(*chip_, code, chipData_);
    lastChip_ = chip_;
    // Only a successful record or name read carries data; every other command and every failure
    // answers with the status alone.
    if (result.status != 0 || (code != ChipReadRecord && code != ChipReadName))
        return {makeFrame(DataFrameType, {0, 3, ChipAnswer, code, result.status})};
    if (code == ChipReadName) {
        Frame payload = {0, uint8_t(4 + result.name->size()), ChipAnswer, code, 0, 0};
        payload.resize(6 + result.name->size());
        std::copy(result.name->begin(), result.name->end(), payload.begin() + 6);
        return {makeFrame(DataFrameType, payload)};
    }
    std::vector<uint8_t> record = result.record;
    const bool enciphered = grantedLevel_ == EncipheredLevel;
    if (enciphered)
        encryptHkx(codeTable(), loginKey_.data(), record.data(), 8, int32_t(record.size()), int32_t(3 * record.size()));
    Frame payload = {0, uint8_t(4 + record.size()), ChipAnswer, code, 0, uint8_t(enciphered ? EncipheredLevel : 0)};
    payload.resize(6 + record.size());
    std::copy(record.begin(), record.end(), payload.begin() + 6);
    // The name follows as its own frame: [0, inner length, NameFrame, 0, name].
    Frame name = {0, uint8_t(2 + result.name->size()), NameFrame, 0};
    name.resize(4 + result.name->size());
    std::copy(result.name->begin(), result.name->end(), name.begin() + 4);
    return {makeFrame(DataFrameType, payload), makeFrame(DataFrameType, name)};
}

std::vector<ReaderSim::Frame> ReaderSim::lastCardReport()
{
    // KeyExpired is answered even when no chip was ever seen.
    const LastCardReport form = lastChipReport_.value_or(reportForm_);
    if (form == LastCardReport::KeyExpired)
        return {makeFrame(ShortCommandType, {KeyExpiredCommand, KeyExpiredCommand, KeyExpiredValue})};
    if (!lastChip_)
        return {};
    const std::vector<uint8_t> &id = lastChip_->id;
    const uint8_t code = uint8_t(form);
    switch (form) {
    case LastCardReport::Card: {
        Frame payload = {0, uint8_t(1 + id.size()), code};
        payload.resize(3 + id.size());
        std::copy(id.begin(), id.end(), payload.begin() + 3);
        return {makeFrame(DataFrameType, payload)};
    }
    case LastCardReport::Confirmation: {
        Frame payload = {0, uint8_t(3 + id.size()), code, 0, lastChip_->type};
        payload.resize(5 + id.size());
        std::copy(id.begin(), id.end(), payload.begin() + 5);
        return {makeFrame(DataFrameType, payload)};
    }
    // This branch covers every form but Card, Confirmation and KeyExpired. The payload holds the
    // code in byte 2, the block in 5..20 and the salt in 21..28. DoublyEnciphered applies the
    // login key before the salt.
    default: {
        // 16 bytes (type, ID, zeros) enciphered, then the salt in clear.
        std::array<uint8_t, 16> block{};
        block[0] = lastChip_->type;
        std::copy_n(id.begin(), std::min<size_t>(id.size(), 15), block.begin() + 1);
        std::array<uint8_t, 8> salt;
        for (uint8_t &b : salt)
            b = randomByte();
        if (form == LastCardReport::DoublyEnciphered)
            encryptHkx(codeTable(), loginKey_.data(), block.data(), 8, 16, 48);
        encryptHkx(codeTable(), salt.data(), block.data(), 8, 16, 48);
        Frame payload(29, 0);
        payload[1] = 27; // bytes 6..32
        payload[2] = code;
        std::copy(block.begin(), block.end(), payload.begin() + 5);
        std::copy(salt.begin(), salt.end(), payload.begin() + 21);
        return {makeFrame(DataFrameType, payload)};
    }
    }
}

// ---- The thread ----

void ReaderSim::wake()
{
    // The descriptor is read under the lock but written outside it. Before start and after stop it
    // is -1 and nothing is written; on a full pipe the byte is lost, but the read end is already
    // readable.
    int fd;
    {
        std::lock_guard lock(mutex_);
        fd = wakeWrite_;
    }
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t ignored = write(fd, &byte, 1);
    }
}

std::chrono::nanoseconds ReaderSim::characterTime() const
{
    if (baud_ <= 0)
        return std::chrono::nanoseconds(0);
    // Ten bit times per character; for example, 9600 baud gives 10,000,000,000 / 9600 = 1,041,666
    // ns.
    return std::chrono::nanoseconds(10'000'000'000LL / baud_);
}

void ReaderSim::schedule(Clock::time_point due, std::string text)
{
    // Kept in order of due time; equal times keep the order they were scheduled in.
    auto at = std::upper_bound(outgoing_.begin(), outgoing_.end(), due,
                               [](Clock::time_point t, const Pending &p) { return t < p.due; });
    outgoing_.insert(at, Pending{due, std::move(text)});
}

void ReaderSim::run()
{
    // While no one has the slave side open, the master side reports a hang-up at once, on every poll: it is
    // looked at again only every few milliseconds then (what the program writes when it opens the slave
    // waits in the terminal meanwhile).
    constexpr std::chrono::milliseconds LookAgainWhileNobodyIsThere(2);
    bool nobodyThere = false;
    for (;;) {
        pollfd fds[2];
        nfds_t count = 0;
        // The 100 ms ceiling makes the thread look at its state at least that often even without a
        // wake.
        timespec limit{0, 100'000'000};
        {
            std::lock_guard lock(mutex_);
            closeLineIfAsked();
            if (stopping_)
                return;
            fds[count++] = pollfd{wakeRead_, POLLIN, 0};
            // In this case the master is left out and only the short timer runs. The next
            // iteration polls the master again, because masterPolled is false and so nobodyThere
            // is reset.
            if (nobodyThere)
                limit = timespec{0, long(std::chrono::nanoseconds(LookAgainWhileNobodyIsThere).count())};
            else if (master_ >= 0)
                fds[count++] = pollfd{master_, short(POLLIN | (!wire_.empty() && baud_ == 0 ? POLLOUT : 0)), 0};
            auto next = Clock::time_point::max();
            if (!outgoing_.empty())
                next = outgoing_.front().due;
            if (!wire_.empty() && baud_ > 0)
                next = std::min(next, txNextChar_);
            if (nextForeverBusy_)
                next = std::min(next, *nextForeverBusy_);
            // The timeout is cut to the earliest of the next scheduled text, the next throttled
            // character and the next forever-busy frame. A deadline already past gives 0.
            if (next != Clock::time_point::max()) {
                const auto wait = std::max(std::chrono::nanoseconds(0), next - Clock::now());
                if (wait < std::chrono::nanoseconds(limit.tv_nsec))
                    limit = timespec{0, long(wait.count())};
            }
        }
        // The poll runs outside the lock so that setters and wake can proceed meanwhile.
        ppoll(fds, count, &limit, nullptr);
        if (fds[0].revents & POLLIN) {
            char sink[64];
            // All wake bytes are drained, so many wakes count as one.
            while (read(wakeRead_, sink, sizeof sink) > 0) {
            }
        }
        std::lock_guard lock(mutex_);
        closeLineIfAsked();
        if (stopping_)
            return;
        const bool masterPolled = master_ >= 0 && count > 1;
        // POLLHUP without POLLIN means the slave side is closed and nothing is left to read.
        nobodyThere = masterPolled && (fds[1].revents & POLLHUP) && !(fds[1].revents & POLLIN);
        if (masterPolled && (fds[1].revents & POLLIN))
            readFromLine();
        // A busy frame that is due now is scheduled before writeDue, so it goes out in the same
        // iteration.
        sendForeverBusyWhenDue();
        writeDue();
    }
}

void ReaderSim::readFromLine()
{
    char chunk[4096];
    for (;;) {
        // The master is non-blocking, so the loop ends with an error or 0 once nothing is left.
        const ssize_t got = read(master_, chunk, sizeof chunk);
        if (got <= 0)
            break;
        const auto now = Clock::now();
        rxCount_ += uint64_t(got);
        rxText_.append(chunk, size_t(got));
        if (rxText_.size() > RECORD_CHARACTERS)
            rxText_.erase(0, rxText_.size() - RECORD_CHARACTERS);
        rxBuffer_.append(chunk, size_t(got));
        // On a throttled line the characters are only all there once their wire time has passed.
        rxLineFree_ = std::max(rxLineFree_, now) + characterTime() * got;
    }
    parseReceived();
}

void ReaderSim::parseReceived()
{
    for (;;) {
        // Anything before a prefix is dropped.
        const size_t at = rxBuffer_.find(LinePrefix);
        if (at == std::string::npos) {
            // Keep what could still become the start of a prefix.
            if (rxBuffer_.size() > PREFIX_LENGTH - 1)
                rxBuffer_.erase(0, rxBuffer_.size() - (PREFIX_LENGTH - 1));
            return;
        }
        rxBuffer_.erase(0, at);
        const size_t digits = rxBuffer_.size() - PREFIX_LENGTH;
        // Every character after the prefix must be a hexadecimal digit; resynchronise at the first that
        // is not.
        bool bad = false;
        size_t needed = 8;
        for (size_t k = 0; k < digits && k < needed; ++k) {
            if (hexValue(rxBuffer_[PREFIX_LENGTH + k]) < 0) {
                bad = true;
                break;
            }
            if (k == 7) {
                // Digits 6 and 7 are the frame's fourth byte, its total length, and no frame is
                // shorter than 5 bytes. For example, "08" needs 16 digits, which make 8 bytes.
                const int length = hexValue(rxBuffer_[PREFIX_LENGTH + 6]) * 16 + hexValue(rxBuffer_[PREFIX_LENGTH + 7]);
                if (length < 5) {
                    bad = true;
                    break;
                }
                needed = size_t(2 * length);
            }
        }
        if (bad) {
            // Dropping one character makes the next find skip this prefix.
            rxBuffer_.erase(0, 1);
            continue;
        }
        if (digits < needed)
            return; // wait for the rest
        Frame frame(needed / 2);
        for (size_t k = 0; k < frame.size(); ++k)
            frame[k] = uint8_t(hexValue(rxBuffer_[PREFIX_LENGTH + 2 * k]) * 16 +
                               hexValue(rxBuffer_[PREFIX_LENGTH + 2 * k + 1]));
        rxBuffer_.erase(0, PREFIX_LENGTH + needed);
        // rxLineFree_ is passed so that answers never start before the whole request has crossed a
        // throttled line.
        handleFrame(frame, rxLineFree_);
    }
}

void ReaderSim::handleFrame(const Frame &frame, Clock::time_point arrived)
{
    // A lost request leaves no trace: it is not recorded, counted or logged.
    if (lineFaults_.requestLost(frame))
        return;
    received_.push_back(frame);
    if (received_.size() > RECORD_FRAMES)
        received_.pop_front();
    ++receivedTotal_;
    receivedChanged_.notify_all();
    if (log_)
        log_('r', frame);
    // Frames are recorded and logged before this test, so damaged frames still appear in the
    // record.
    if (frame.back() != checksum(frame.data(), frame.size() - 1))
        return; // the reader ignores a damaged frame
    if (frame[1] != READER_ADDRESS)
        return; // another device's frame
    // A matching frame gets no answer. Only the first match starts the busy sequence, and only
    // while the line is open.
    if (busyForeverOn_ && busyForeverOn_(frame)) {
        if (!nextForeverBusy_ && master_ >= 0)
            nextForeverBusy_ = Clock::now();
        return;
    }
    if (removeChipOn_ && removeChipOn_(frame)) {
        // The chip hooks are one-shot, like the hang-up hook.
        removeChipOn_ = {};
        chip_.reset();
    }
    if (putChipOn_ && putChipOn_(frame)) {
        putChipOn_ = {};
        chip_ = chipToPutOn_;
        lastChip_ = chipToPutOn_;
        lastChipReport_.reset();
        chipToPutOn_.reset();
        // A command that waited for a chip runs on the one put on.
        if (pendingChip_ != 0 && chip_)
            sendAnswers(pendingRequest_, runPendingChipCommand(), arrived);
    }

    if (hangUpOn_ && hangUpOn_(frame)) {
        hangUpOn_ = {};
        // With AfterCarryingOut the model's state changes take effect but its answers are dropped;
        // otherwise the frame has no effect at all.
        if (hangUpMoment_ == HangUpMoment::AfterCarryingOut)
            (void)answerFromModel(frame);
        closeLine();
        return;
    }

    std::vector<Frame> answers;
    std::optional<std::vector<Frame>> custom;
    if (responder_)
        custom = responder_(frame);
    // A nullopt from the responder falls back to the model, while an empty vector means no answer
    // at all.
    answers = custom ? *custom : answerFromModel(frame);
    sendAnswers(frame, std::move(answers), arrived);
}

// The answers leave under the line's faults for the request they answer (a chip command's answer when the
// chip comes later: the request that armed it).
void ReaderSim::sendAnswers(const Frame &frame, std::vector<Frame> answers, Clock::time_point arrived)
{
    if (answers.empty())
        return;
    if (dropAnswers_ > 0) {
        --dropAnswers_;
        return;
    }
    const SimLineFaults::AnswerFaults faults = lineFaults_.answerFaults(frame);
    if (faults.dropped)
        return;
    bool corrupt = faults.wrongChecksum;
    if (corruptChecksums_ > 0) {
        --corruptChecksums_;
        corrupt = true;
    }
    if (corrupt) {
        for (Frame &answer : answers)
            answer.back() = uint8_t(answer.back() ^ 0x5A);
    }
    // The start is never earlier than the end of the request on the wire.
    const auto start = std::max(arrived, Clock::now());
    const int delayMs = answerDelayMs_ + faults.extraDelayMs;
    const uint8_t busyMs = faults.busyAskMs > 0 ? faults.busyAskMs : busyMs_;
    const int busyIntervalMs = faults.busyAskMs > 0 ? faults.busyIntervalMs : busyIntervalMs_;
    // For example, a 250 ms delay with a 100 ms interval sends busy frames at 0, 100 and 200 ms
    // and the answer at 250 ms. Without a delay no busy frame is sent.
    if (busyMs > 0 && delayMs > 0) {
        const Frame busy = makeFrame(BusyType, {0, busyMs});
        for (int t = 0; t < delayMs; t += busyIntervalMs) {
            if (log_)
                log_('t', busy);
            schedule(start + std::chrono::milliseconds(t), lineText(busy));
        }
    }
    // The noise and garbage come before the first answer and garbage after each one, all scheduled
    // as one text.
    std::string text = faults.noise + garbage_;
    for (const Frame &answer : answers) {
        if (log_)
            log_('t', answer);
        text += lineText(answer);
        text += garbage_;
    }
    schedule(start + std::chrono::milliseconds(delayMs), std::move(text));
}

// ---- The model ----
// Answers go to the PC (255) from the reader's bus address (1). Configuration answers are type 7 with the
// request's counter in byte 4 and the answer code in byte 5.

std::vector<ReaderSim::Frame> ReaderSim::answerFromModel(const Frame &frame)
{
    // No frame under 5 bytes can hold a header and a checksum.
    if (frame.size() < 5)
        return {};
    switch (frame[0]) {
    case ConfigurationRequestType:
        return configurationAnswer(frame);
    case ShortCommandType:
        return shortCommandAnswer(frame);
    case DataFrameType:
        return dataFrameAnswer(frame);
    default:
        return {};
    }
}

std::vector<ReaderSim::Frame> ReaderSim::configurationAnswer(const Frame &frame)
{
    if (frame.size() < 7)
        return {};
    // The request's counter is echoed in every configuration answer.
    const uint8_t counter = frame[4];
    const Frame done = makeFrame(ConfigurationAnswerType, {counter, DoneAnswer});
    switch (frame[5]) {
    case EnterConfigurationCommand: // only with the guard bytes
        // Nine bytes are the four header bytes, counter, command, two guard bytes and checksum.
        if (frame.size() != 9 || frame[6] != CONFIG_GUARD_BYTES[0] || frame[7] != CONFIG_GUARD_BYTES[1])
            return {};
        configMode_ = true;
        return {done};
    case LeaveConfigurationCommand:
        configMode_ = false;
        staged_.reset();
        return {done};
    case FactoryConfigurationCommand: // in configuration mode with the jumper set
        if (!configMode_ || !jumper_)
            return {};
        flash_ = factoryFlash();
        staged_.reset();
        // A factory reset also withdraws the login.
        grantedLevel_ = 0;
        return {done};
    case DeviceTypeCommand:
        return {makeFrame(ConfigurationAnswerType,
                          {counter, DeviceTypeAnswer, uint8_t(deviceType_ & 255), uint8_t(deviceType_ >> 8)})};
    case VersionCommand:
        if (!hasVersion_)
            return {makeFrame(ConfigurationAnswerType, {counter, NoVersionAnswer})};
        // The bytes are 0, third minus 2000, second and first; for example, (1, 4, 2023) gives 0,
        // 23, 4, 1.
        return {makeFrame(ConfigurationAnswerType, {counter, VersionAnswer, 0, uint8_t(version_[2] - 2000),
                                                    uint8_t(version_[1]), uint8_t(version_[0])})};
    case FlashReadCode:
        return flashRead(frame);
    case FlashWriteCode:
        // A frame longer than 10 bytes carries a block; one of exactly 10 bytes commits.
        if (frame.size() > 10)
            return flashWrite(frame);
        return flashComplete(frame);
    default:
        return {};
    }
}

std::vector<ReaderSim::Frame> ReaderSim::shortCommandAnswer(const Frame &frame)
{
    // Every short command is acknowledged with the frame's type and checksum, before any answer to it.
    std::vector<Frame> answers{makeFrame(AcknowledgementType, {0, frame[0], frame.back()})};
    // The command code in byte 4 must be repeated in byte 5; otherwise only the acknowledgement
    // goes out.
    if (frame.size() < 8 || frame[4] != frame[5])
        return answers;
    switch (frame[4]) {
    case StartChipCommand: // waits for a chip
        // Byte 6 is the chip command. The request is kept so that a later answer leaves under its
        // faults.
        pendingChip_ = frame[6];
        pendingRequest_ = frame;
        if (chip_) {
            const auto answer = runPendingChipCommand();
            answers.insert(answers.end(), answer.begin(), answer.end());
        }
        return answers;
    case CancelChipCommand:
        pendingChip_ = 0;
        return answers;
    case LastCardCommand: {
        const auto report = lastCardReport();
        answers.insert(answers.end(), report.begin(), report.end());
        return answers;
    }
    default:
        break;
    }
    if (frame[4] == LoginChallengeCommand) { // a fresh key
        std::array<uint8_t, 8> key;
        // The random bytes are drawn even when a fixed challenge replaces them, so a seeded
        // sequence advances the same way either way.
        for (uint8_t &byte : key)
            byte = randomByte();
        if (fixedChallenge_)
            key = *fixedChallenge_;
        challenge_ = key;
        // A new challenge withdraws any login.
        grantedLevel_ = 0;
        Frame challenge(11);
        challenge[1] = 9; // inner length: the command and 8 bytes
        challenge[2] = ChallengeFrame;
        std::copy(key.begin(), key.end(), challenge.begin() + 3);
        answers.push_back(makeFrame(DataFrameType, challenge));
    }
    return answers;
}

std::vector<ReaderSim::Frame> ReaderSim::dataFrameAnswer(const Frame &frame)
{
    if (frame.size() >= 7 && frame[6] == LoginFrame)
        return loginVerdict(frame);
    if (frame.size() >= 11 && frame[6] == LoadDataBlock)
        return loadChipData(frame);
    return {};
}

std::vector<ReaderSim::Frame> ReaderSim::loginVerdict(const Frame &frame)
{
    const Frame refused = makeFrame(ShortCommandType, {LoginFrame, 0, 0});
    // 24 bytes are seven bytes up to the command, 16 enciphered bytes and the checksum.
    if (frame.size() != 24 || !challenge_)
        return {refused};
    std::array<uint8_t, 16> block;
    std::copy(frame.begin() + 7, frame.begin() + 23, block.begin());
    decryptHkx(codeTable(), challenge_->data(), block.data(), 8, 16, 160);
    const std::array<uint8_t, 8> key = *challenge_;
    // The challenge is used up whether the login succeeds or fails.
    challenge_.reset(); // one login per challenge

    auto text = [](const uint8_t *bytes) {
        size_t length = 0;
        while (length < PASSWORD_SIZE && bytes[length] != 0)
            ++length;
        return std::string(reinterpret_cast<const char *>(bytes), length);
    };
    if (text(block.data()) != text(flash_.data() + PASSWORD_OFFSET)) {
        grantedLevel_ = 0;
        return {refused};
    }
    // The challenge becomes the login key for everything enciphered at level 2 afterwards.
    grantedLevel_ = accessLevel_;
    loginKey_ = key;
    return {makeFrame(ShortCommandType, {LoginFrame, LoginGranted, accessLevel_})};
}

bool ReaderSim::flashAccess() const
{
    return configMode_ && grantedLevel_ != 0;
}

std::vector<ReaderSim::Frame> ReaderSim::flashRead(const Frame &frame)
{
    if (frame.size() != 10 || !flashAccess())
        return {};
    // The address is little-endian; for example, bytes 0x10 and 0x01 give 272.
    const size_t address = frame[6] + 256u * frame[7];
    const uint8_t count = frame[8];
    // At most 245 keeps the answer at 5 + 245 payload bytes plus 5 frame bytes, which is 255, the
    // most a length byte holds.
    if (count == 0 || count > 245)
        return {};
    Frame payload(5 + size_t(count), 0);
    payload[0] = frame[4];
    payload[1] = FlashReadCode;
    payload[2] = frame[6];
    payload[3] = frame[7];
    payload[4] = count;
    uint8_t *data = payload.data() + 5;
    for (size_t k = 0; k < count; ++k)
        if (address + k < FLASH_SIZE)
            data[k] = flash_[address + k];
    if (grantedLevel_ == EncipheredLevel)
        encryptHkx(codeTable(), loginKey_.data(), data, 8, count, 3 * count);
    return {makeFrame(ConfigurationAnswerType, payload)};
}

std::vector<ReaderSim::Frame> ReaderSim::flashWrite(const Frame &frame)
{
    if (!flashAccess())
        return {};
    const size_t address = frame[6] + 256u * frame[7];
    const uint8_t count = frame[8];
    // The block must lie wholly within the flash, and the frame must be exactly count + 10 bytes
    // long.
    if (count == 0 || frame.size() != size_t(count) + 10 || address + count > FLASH_SIZE)
        return {};
    Frame data(frame.begin() + 9, frame.begin() + 9 + count);
    // At level 2 the blocks are deciphered with the table in force when the write began.
    if (grantedLevel_ == EncipheredLevel)
        decryptHkx(codeTable(), loginKey_.data(), data.data(), 8, count, 3 * count);
    // The first write of a sequence copies the flash. Writes gather in staged_ until flashComplete
    // commits them, while leaving configuration mode or a factory reset drops them.
    if (!staged_)
        staged_ = flash_;
    std::copy(data.begin(), data.end(), staged_->begin() + long(address));
    return {makeFrame(ConfigurationAnswerType, {frame[4], FlashWriteCode, frame[6], frame[7]})};
}

std::vector<ReaderSim::Frame> ReaderSim::flashComplete(const Frame &frame)
{
    if (frame.size() != 10 || !flashAccess())
        return {};
    // A commit with nothing staged is still acknowledged.
    if (staged_) {
        flash_ = *staged_;
        staged_.reset();
    }
    return {makeFrame(ConfigurationAnswerType, {frame[4], FlashWriteCode, frame[6], frame[7]})};
}

void ReaderSim::writeDue()
{
    const auto now = Clock::now();
    while (!outgoing_.empty() && outgoing_.front().due <= now) {
        // A line that has been idle gets no credit: sending restarts at now, so characters never
        // burst after a pause.
        if (wire_.empty() && txNextChar_ < now)
            txNextChar_ = now;
        wire_ += outgoing_.front().text;
        outgoing_.pop_front();
    }
    if (wire_.empty() || master_ < 0)
        return;
    size_t allowed = wire_.size();
    if (baud_ > 0) {
        if (txNextChar_ > now)
            return;
        // Only the characters whose time has come are allowed; for example, txNextChar_ 2.5
        // character times ago allows 3.
        allowed = std::min(allowed, size_t((now - txNextChar_) / characterTime()) + 1);
    }
    // A non-blocking write may take fewer bytes; the rest stays on wire_ for the next iteration.
    const ssize_t written = write(master_, wire_.data(), allowed);
    if (written > 0) {
        txCount_ += uint64_t(written);
        wire_.erase(0, size_t(written));
        if (baud_ > 0)
            txNextChar_ += characterTime() * written;
    }
}
