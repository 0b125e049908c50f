// The login exchange with the reader.
#include "link/login.h"

#include "link/crypt.h"
#include "link/hardware.h"

#include <algorithm>

namespace {

// The short command that asks the reader for a login challenge, and the challenge's mark in byte 6.
constexpr int32_t ChallengeCommand = 3;
constexpr uint8_t ChallengeMark = 3;
// The verdict's byte 5 when access is granted.
constexpr uint8_t GrantedMark = 5;
constexpr uint32_t AnswerTimeoutMs = 200;
// The login frame: header, 0, 17, 5, the block and the checksum.
constexpr int32_t LoginFrameLength = 7 + LOGIN_BLOCK_SIZE + 1;

} // namespace

TLoginBlock loginPasswordBlock(const std::string &password, const TRandomFill &random)
{
    TLoginBlock block{};
    const size_t length = std::min(password.size(), block.size());
    std::copy(password.begin(), password.begin() + std::ptrdiff_t(length), block.begin());
    const size_t randomFrom = std::min(length + 2, block.size()); // the zero bytes are there already
    if (randomFrom < block.size())
        random(block.data() + randomFrom, block.size() - randomFrom);
    return block;
}

void sendLoginBlock(int32_t address, const TLoginBlock &block)
{
    TPOLE packet{};
    packet[4] = 4;
    packet[5] = uint8_t(address);
    packet[6] = 255;
    packet[8] = 0;
    packet[9] = 17;
    packet[10] = 5;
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
    VYSLIBYTE(address, ChallengeCommand, 0);
    TPOLE frame{};
    const bool challenged = WAITFORMESSAGE(4, uint32_t(address), AnswerTimeoutMs, frame);
    if (userStopped())
        return stopped();
    if (!challenged || frame[6] != ChallengeMark)
        return result;
    std::copy(frame.begin() + 7, frame.begin() + 15, KLIC.begin());

    TLoginBlock block = loginPasswordBlock(password, random);
    ENCRYPTHKX(KLIC.data(), block.data(), 8, LOGIN_BLOCK_SIZE, 160);
    sendLoginBlock(address, block);

    result.outcome = TLoginOutcome::NoVerdict;
    const bool answered = WAITFORMESSAGE(3, uint32_t(address), AnswerTimeoutMs, frame);
    if (userStopped())
        return stopped();
    if (!answered)
        return result;
    if (frame[5] != GrantedMark) {
        result.outcome = TLoginOutcome::Refused;
        return result;
    }
    result.outcome = TLoginOutcome::Granted;
    result.level = frame[6];
    return result;
}
