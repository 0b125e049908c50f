// The login exchange with the reader.
#include "link/login.h"

#include "link/crypt.h"
#include "link/hardware.h"
#include "link/protocol.h"

#include <algorithm>

using namespace protocol;

namespace {

// Each of the two waits, for the challenge and for the verdict, lasts up to this long.
constexpr uint32_t AnswerTimeoutMs = 200;
// The login frame: header, 0, 17, 5, the block and the checksum.
constexpr int32_t LoginFrameLength = 7 + LOGIN_BLOCK_SIZE + 1;

} // namespace

TLoginBlock loginPasswordBlock(const std::string &password, const TRandomFill &random)
{
    TLoginBlock block{};
    const size_t length = std::min(password.size(), block.size());
    std::copy(password.begin(), password.begin() + std::ptrdiff_t(length), block.begin());
    // For "abc": bytes 3 and 4 stay zero and bytes 5 to 15 are random; a password of 14 or more
    // bytes leaves no room for random bytes.
    const size_t randomFrom = std::min(length + 2, block.size()); // the zero bytes are there already
    if (randomFrom < block.size())
        random(block.data() + randomFrom, block.size() - randomFrom);
    return block;
}

void sendLoginBlock(int32_t address, const TLoginBlock &block)
{
    TPOLE packet{};
    packet[4] = DataFrameType;
    packet[5] = uint8_t(address);
    packet[6] = PcAddress;
    packet[8] = 0;
    packet[9] = 17;
    packet[10] = LoginFrame;
    // The block fills frame bytes 7 to 22, after the 0, 17 and the frame kind.
    std::copy(block.begin(), block.end(), packet.begin() + 11);
    PREPARESTDPAKET(packet.data(), 0, LoginFrameLength);
    ZAPISFTPOLE(packet);
}

TLoginResult logInToReader(int32_t address, const std::string &password, const TRandomFill &random)
{
    TLoginResult result;
    const auto stopped = [&result] {
        result = {TLoginOutcome::Stopped, 0};
        return result;
    };
    VYSLIBYTE(address, LoginChallengeCommand, 0);
    TPOLE frame{};
    const bool challenged = WAITFORMESSAGE(DataFrameType, uint32_t(address), AnswerTimeoutMs, frame);
    // The stop is checked before the frame is looked at, so even a challenge that came is dropped.
    if (userStopped())
        return stopped();
    // The outcome is still NoChallenge here.
    if (!challenged || frame[6] != ChallengeFrame)
        return result;
    // Bytes 7 to 14 are the challenge; KLIC keeps them even if the login is later refused.
    std::copy(frame.begin() + 7, frame.begin() + 15, KLIC.begin());

    TLoginBlock block = loginPasswordBlock(password, random);
    ENCRYPTHKX(KLIC.data(), block.data(), 8, LOGIN_BLOCK_SIZE, 160);
    sendLoginBlock(address, block);

    // Set before the wait, so a verdict that never comes leaves NoVerdict.
    result.outcome = TLoginOutcome::NoVerdict;
    const bool answered = WAITFORMESSAGE(ShortCommandType, uint32_t(address), AnswerTimeoutMs, frame);
    if (userStopped())
        return stopped();
    if (!answered)
        return result;
    // Any byte 5 other than LoginGranted counts as a refusal.
    if (frame[5] != LoginGranted) {
        result.outcome = TLoginOutcome::Refused;
        return result;
    }
    result.outcome = TLoginOutcome::Granted;
    result.level = frame[6];
    return result;
}
