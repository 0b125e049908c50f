#pragma once
// The login to the reader: its challenge, the password block enciphered under it and the reader's verdict.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The password block: 16 bytes, sent enciphered in the login frame.
constexpr int32_t LOGIN_BLOCK_SIZE = 16;
using TLoginBlock = std::array<uint8_t, LOGIN_BLOCK_SIZE>;

// Fills data with count random bytes.
using TRandomFill = std::function<void(uint8_t *data, size_t count)>;

// How a login ended: no valid challenge (type 4, byte 6 = 3), no verdict (type 3), refused or granted; or
// stopped by the user (userStopped, inside a TStopScope) before it ended.
enum class TLoginOutcome { NoChallenge, NoVerdict, Refused, Granted, Stopped };

struct TLoginResult
{
    TLoginOutcome outcome = TLoginOutcome::NoChallenge;
    // The access level of a granted login (the verdict's byte 6, which may be 0); 0 otherwise.
    int32_t level = 0;
};

// The password block before encryption: the password's bytes (at most the first 16), then two zero
// bytes, then random bytes, each as far as the block has room.
TLoginBlock loginPasswordBlock(const std::string &password, const TRandomFill &random);

// Sends the login frame (type 4, packet type 0, length 24: 0, 17, 5 and the block) to the address.
void sendLoginBlock(int32_t address, const TLoginBlock &block);

// Logs in at the address: asks for a challenge with the short command (3, 0) (its acknowledgement is
// not needed; the challenge decides), takes the challenge's 8 bytes into KLIC, sends the password block
// enciphered with KLIC and waits for the verdict. KLIC keeps the challenge once a valid one has come,
// also when the login is then refused. password holds the bytes the reader compares. Once the user has
// stopped, the login takes nothing more (neither a challenge nor a verdict, a granting one included) and
// sends nothing more: Stopped.
TLoginResult logInToReader(int32_t address, const std::string &password, const TRandomFill &random);
