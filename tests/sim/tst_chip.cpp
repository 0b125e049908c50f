// The simulated reader's chip: data blocks, chip commands and their effects, cancel, last-card reports.

#include "SimLine.h"

#include "link/KardimoPN512Defs.h"
#include "link/crypt.h"

#include <random>

namespace {

using Frame = ReaderSim::Frame;
using Bytes = std::vector<uint8_t>;

// Seven id bytes; lastCardReports expects them back as the hex text 04A1B2C3D4E5F6.
const Bytes DESFIRE_ID = {0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};

// A data block as the program loads it; returns the acknowledgement frame (empty when none came).
Frame load(uint8_t kind, uint8_t offset, Bytes data, bool encipher)
{
    const size_t n = data.size();
    TPOLE packet{};
    // Byte 9 is the payload length from byte 10 onward: command 45, kind, cipher flag, offset and
    // the n data bytes make n + 4, and the 8 salt bytes make it n + 12.
    packet[4] = 4;
    packet[5] = 1;
    packet[6] = 255;
    packet[9] = uint8_t(encipher ? n + 12 : n + 4);
    packet[10] = 45;
    packet[11] = kind;
    packet[12] = encipher ? 2 : 0;
    packet[13] = offset;
    // The data is enciphered with the log-in key KLIC first and the salt second, so the reader
    // must undo the salt first. The salt travels in the clear right after the data.
    if (encipher) {
        std::array<uint8_t, 8> salt = {1, 2, 3, 4, 5, 6, 7, 8};
        ENCRYPTHKX(KLIC.data(), data.data(), 8, int32_t(n), int32_t(3 * n));
        ENCRYPTHKX(salt.data(), data.data(), 8, int32_t(n), int32_t(3 * n));
        std::copy(salt.begin(), salt.end(), packet.begin() + 14 + long(n));
    }
    // The data goes to bytes 14 to 14 + n - 1, so it never overlaps the salt written at 14 + n.
    std::copy(data.begin(), data.end(), packet.begin() + 14);
    // The frame length is n + 11, or n + 19 with the salt. For three bytes this gives the 14-byte
    // frame that dataBlockAcknowledgedWithItsChecksum expects.
    PREPARESTDPAKET(packet.data(), 2, int32_t(encipher ? n + 19 : n + 11));
    ZAPISFTPOLE(packet);
    TPOLE answer{};
    if (!WAITFORMESSAGE(3, 1, 200, answer))
        return {};
    // Byte 3 of the answer holds its length, so only that many bytes are copied.
    return Frame(answer.begin(), answer.begin() + answer[3]);
}

// The parameter block for application 1, file 1; byte 14 what command 202 creates.
Bytes parameters(uint8_t create = 7, uint8_t address = 0, uint8_t file = 1)
{
    // Layout as the tests change it: byte 0 the address, 3 the scheme, 4 the key type, 5 the new
    // key's type, 6 the key number, 8 the file.
    return {address, 0, 0, 0x0A, 1, 0, 0, 1, file, 0x09, 1, 3, 0, 0, create};
}

Bytes padded(Bytes head, size_t size)
{
    // Pads with zero bytes, or cuts, to exactly size bytes.
    head.resize(size, 0);
    return head;
}

Bytes key(std::initializer_list<uint8_t> head)
{
    // All key blocks are 24 bytes; the bytes after head stay zero.
    Bytes k(24, 0);
    std::copy(head.begin(), head.end(), k.begin());
    return k;
}

// The 64 bytes of kind 3: a 48-byte record and 16 zero bytes.
const Bytes RECORD = [] {
    Bytes r(64, 0);
    for (size_t k = 0; k < 48; ++k)
        r[k] = uint8_t(k + 1);
    return r;
}();
// The reader takes the record in two 32-byte loads of kind 3, at offsets 0 and 32, and a read
// gives back only the first 48 bytes.
const Bytes RECORD_LOW(RECORD.begin(), RECORD.begin() + 32);
const Bytes RECORD_HIGH(RECORD.begin() + 32, RECORD.end());
const Bytes RECORD_48(RECORD.begin(), RECORD.begin() + 48);

Bytes name(const std::string &text)
{
    // Names are zero-padded to 32 bytes, which also ends the text for the readers that take it as
    // a C string.
    Bytes n(32, 0);
    std::copy(text.begin(), text.end(), n.begin());
    return n;
}

bool loadAll(const std::vector<std::tuple<uint8_t, uint8_t, Bytes>> &blocks, bool encipher = false)
{
    for (const auto &[kind, offset, bytes] : blocks) {
        const Frame ack = load(kind, offset, bytes, encipher);
        // The acknowledgement's byte 6 must be the checksum of the plain bytes plus their count,
        // modulo 256. For {1, 2, 3} it is 9. An enciphered block passes only if deciphering gives
        // the plain bytes back.
        const uint8_t sum = uint8_t(ReaderSim::checksum(bytes.data(), bytes.size()) + bytes.size());
        if (ack.size() < 7 || ack[5] != 45 || ack[6] != sum)
            return false;
    }
    return true;
}

// Starts a chip command and waits for its answer frame (type 4, byte 6 = 44).
Frame command(uint8_t code, int timeoutMs = 300)
{
    // Returns an empty frame at once when the start byte could not be sent.
    if (!VYSLIBYTE(1, 44, code))
        return {};
    TPOLE answer{};
    const auto start = std::chrono::steady_clock::now();
    // Type-4 messages whose byte 6 is not 44 are skipped, such as the name frame (byte 6 = 1) that
    // follows a read. These are left for the caller to wait on.
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(timeoutMs)) {
        if (WAITFORMESSAGE(4, 1, 100, answer) && answer[6] == 44)
            return Frame(answer.begin(), answer.begin() + answer[3]);
    }
    // An empty frame means no answer within timeoutMs, and the tests check for "no answer" with
    // empty().
    return {};
}

bool createRecord(const Bytes &cardKey, const Bytes &appKey, const std::string &holder, bool encipher = false)
{
    // Kind 1 is the key that opens the card, 2 the parameters, 3 the record in two halves, 5 the
    // key the new application gets, and 6 the holder's name.
    return loadAll({{1, 0, cardKey},
                    {2, 0, parameters()},
                    {3, 0, RECORD_LOW},
                    {3, 32, RECORD_HIGH},
                    {4, 0, Bytes(24, 0)},
                    {5, 0, appKey},
                    {6, 0, name(holder)}},
                   encipher);
}

} // namespace

// Lets QTest data columns and QFETCH carry the enum.
Q_DECLARE_METATYPE(ReaderSim::HangUpMoment)

class ChipTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // These globals outlive each test object. Zeroing them keeps one test's code table and key
        // out of the next.
        CODETABLE.fill(0);
        KLIC.fill(0);
    }

    void dataBlockAcknowledgedWithItsChecksum()
    {
        SimLine line;
        const Frame ack = load(1, 0, {1, 2, 3}, false);
        // 9 is the checksum of 1, 2, 3 plus their count 3, as loadAll computes it.
        QCOMPARE(hexOf(ack), hexOf(ReaderSim::makeFrame(3, {45, 45, 9})));
        const Frame frame = line->receivedFrames().at(0);
        QCOMPARE(frame.size(), size_t(14));
        // 7 equals n + 4 for n = 3, the payload length that load wrote.
        QCOMPARE(frame[5], uint8_t(7));
        // For kind 9, byte 5 of the acknowledgement is 0 instead of 45.
        QCOMPARE(load(9, 0, {1}, false)[5], uint8_t(0)); // no such kind
    }

    void encipheredBlocksAreDecipheredWithSaltThenLoginKey()
    {
        SimLine line;
        std::mt19937 random(5);
        // A fixed seed makes the code table the same on every run. Access level 2 makes logIn
        // return 2 and turns on ciphering.
        line.useCodeTable(randomCodeTable(random));
        line->setAccessLevel(2);
        QCOMPARE(logIn(""), 2);
        line->clearReceived();
        QVERIFY(loadAll({{1, 0, key({9, 8, 7, 6, 5, 4, 3, 2})}}, true));
        // 43 = 24 + 19, the enciphered frame length that load passes for a 24-byte key.
        QCOMPARE(line->receivedFrames().at(0).size(), size_t(43));
    }

    void oddBlockDecipheredAsTheCipherDefines()
    {
        // The reader deciphers as the cipher says, also a block of odd length that this does not give back.
        SimLine line;
        std::mt19937 random(9);
        line.useCodeTable(randomCodeTable(random));
        line->setAccessLevel(2);
        QCOMPARE(logIn(""), 2);
        const std::array<uint8_t, 8> salt = {1, 2, 3, 4, 5, 6, 7, 8}; // the salt load() sends
        // Only a block that does not survive enciphering and deciphering can show which order the
        // reader deciphers in. Blocks that come back unchanged are skipped, and at most 100 random
        // 15-byte blocks are tried.
        for (int tries = 0; tries < 100; ++tries) {
            Bytes plain(15);
            for (uint8_t &b : plain)
                b = uint8_t(random());
            Bytes deciphered = plain;
            ENCRYPTHKX(KLIC.data(), deciphered.data(), 8, 15, 45);
            ENCRYPTHKX(const_cast<uint8_t *>(salt.data()), deciphered.data(), 8, 15, 45);
            DECRYPTHKX(const_cast<uint8_t *>(salt.data()), deciphered.data(), 8, 15, 45);
            DECRYPTHKX(KLIC.data(), deciphered.data(), 8, 15, 45);
            if (deciphered == plain)
                continue;
            // load is called directly because loadAll sums the plain bytes, and for this block the
            // reader sums the deciphered ones.
            const Frame ack = load(2, 0, plain, true);
            QCOMPARE(hexOf(line->loadedData().kind(2)), hexOf(deciphered));
            const uint8_t sum = uint8_t(ReaderSim::checksum(deciphered.data(), 15) + 15);
            QCOMPARE(hexOf(ack), hexOf(ReaderSim::makeFrame(3, {45, 45, sum})));
            return;
        }
        // With seed 9 this is reached only if all 100 blocks came back unchanged.
        QFAIL("no block found that the cipher does not give back");
    }

    void recordCreatedThenReadBack()
    {
        SimLine line;
        line->putChip(SimChip::desfire(DESFIRE_ID));
        const Bytes appKey = key({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
        QVERIFY(createRecord(Bytes(24, 0), appKey, "Novák"));
        const Frame created = command(202);
        // The answer ends with status 0, which sits at byte 8 of answer frames. The other tests
        // read their status there: 3 for a failed authentication, 2 for no application, 7 for a
        // file already gone.
        QCOMPARE(hexOf(created), hexOf(ReaderSim::makeFrame(4, {0, 3, 44, 202, 0})));

        // Reading opens with the application's key loaded as kind 1, the opening key.
        QVERIFY(loadAll({{2, 0, parameters()}, {1, 0, appKey}}));
        const Frame read = command(187);
        // 59 bytes: byte 8 is the status, byte 9 the cipher flag, bytes 10 to 57 the 48 record
        // bytes.
        QCOMPARE(read.size(), size_t(59));
        QCOMPARE(read[8], uint8_t(0));
        QCOMPARE(read[9], uint8_t(0)); // plain at level 1
        QCOMPARE(hexOf(Frame(read.begin() + 10, read.begin() + 58)), hexOf(RECORD_48));
        TPOLE nameFrame{};
        // The holder's name follows as its own type-4 frame, with byte 6 = 1 and the text from
        // byte 8.
        QVERIFY(WAITFORMESSAGE(4, 1, 200, nameFrame));
        QCOMPARE(nameFrame[6], uint8_t(1));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(nameFrame.data() + 8)), QByteArray("Novák"));

        // The DES key doubled opens it too; another key does not.
        QVERIFY(loadAll(
            {{1, 0,
              key({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88})}}));
        QCOMPARE(command(187)[8], uint8_t(0));
        // Takes up the name frame of the successful read, so the next command does not find it
        // waiting.
        WAITFORMESSAGE(4, 1, 200, nameFrame);
        // A key that differs from the application key is refused with status 3.
        QVERIFY(loadAll({{1, 0, key({0x12})}}));
        const Frame refused = command(187);
        QCOMPARE(refused[8], uint8_t(3));
        QCOMPARE(GETPN512ERROR(refused[8]), std::string("Chyba authentikace"));
    }

    void recordReadAtLevelTwoIsEnciphered()
    {
        SimLine line;
        line->setAccessLevel(2);
        QCOMPARE(logIn(""), 2);
        line->putChip(SimChip::desfire(DESFIRE_ID));
        QVERIFY(createRecord(Bytes(24, 0), Bytes(24, 0), "X", true));
        QCOMPARE(command(202)[8], uint8_t(0));
        QVERIFY(loadAll({{2, 0, parameters()}, {1, 0, Bytes(24, 0)}}, true));
        Frame read = command(187);
        // At level 2 byte 9 reads 2. The 48 record bytes are then enciphered with KLIC alone, with
        // 144 = 3 × 48 as load passes.
        QCOMPARE(read[9], uint8_t(2));
        DECRYPTHKX(KLIC.data(), read.data() + 10, 8, 48, 144);
        QCOMPARE(hexOf(Frame(read.begin() + 10, read.begin() + 58)), hexOf(RECORD_48));
    }

    void changedCardKeyIsNeededNextTime()
    {
        SimLine line;
        line->putChip(SimChip::desfire(DESFIRE_ID));
        const Bytes newKey = key({0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7});
        Bytes change = parameters();
        change[5] = 1; // the new key is a DES key too
        QVERIFY(loadAll({{1, 0, Bytes(24, 0)}, {2, 0, change}, {5, 0, newKey}}));
        // Command 51 changes the card key. After it the zero key fails formatting (252) with
        // status 3 and the new key succeeds.
        QCOMPARE(command(51)[8], uint8_t(0));
        QVERIFY(loadAll({{1, 0, Bytes(24, 0)}}));
        QCOMPARE(command(252)[8], uint8_t(3));
        QVERIFY(loadAll({{1, 0, newKey}}));
        QCOMPARE(command(252)[8], uint8_t(0));
        // The chip now holds the new key, whose first byte is 0xA0.
        QCOMPARE(line->chip()->cardKey[0], uint8_t(0xA0));
    }

    void deleteFileApplicationAndName()
    {
        SimLine line;
        line->putChip(SimChip::desfire(DESFIRE_ID));
        QVERIFY(createRecord(Bytes(24, 0), Bytes(24, 0), "Jana"));
        QCOMPARE(command(202)[8], uint8_t(0));
        // The name, readable without a key: the block names the file after the record's.
        QVERIFY(loadAll({{2, 0, parameters(7, 0, 2)}}));
        const Frame named = command(176);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(named.data() + 10), 4), QByteArray("Jana"));
        // Deleting the file (223) a second time gives status 7. After the application is deleted
        // (218), a read (187) finds none and gives status 2.
        QVERIFY(loadAll({{1, 0, Bytes(24, 0)}, {2, 0, parameters()}}));
        QCOMPARE(command(223)[8], uint8_t(0));
        QCOMPARE(command(223)[8], uint8_t(7)); // gone
        QCOMPARE(command(218)[8], uint8_t(0));
        QCOMPARE(command(187)[8], uint8_t(2)); // no application
    }

    void mifareRecordUnderANewSectorKey()
    {
        SimLine line;
        line->putChip(SimChip::mifare({0xDE, 0xAD, 0xBE, 0xEF}));
        const Bytes transport = key({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
        // The record is written with the transport key loaded as kind 4, and kind 5 gives the
        // sector a new key. Afterwards only key bytes 1 to 6 open it.
        const Bytes trailer = key({1, 2, 3, 4, 5, 6, 0xFF, 0x07, 0x80, 0xFF, 7, 8, 9, 10, 11, 12});
        QVERIFY(loadAll({{1, 0, trailer},
                         {2, 0, parameters(7, 4)},
                         {3, 0, RECORD_LOW},
                         {3, 32, RECORD_HIGH},
                         {4, 0, transport},
                         {5, 0, trailer},
                         {6, 0, name("Karel")}}));
        QCOMPARE(command(202)[8], uint8_t(0));
        QVERIFY(loadAll({{1, 0, transport}}));
        QCOMPARE(command(187)[8], uint8_t(3));
        QVERIFY(loadAll({{1, 0, key({1, 2, 3, 4, 5, 6})}}));
        const Frame read = command(187);
        QCOMPARE(read[8], uint8_t(0));
        // Byte 10 is the first record byte, which RECORD sets to 1.
        QCOMPARE(read[10], uint8_t(1));
        QCOMPARE(command(252)[8], uint8_t(255)); // formatting is for DESFire
    }

    void identify_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("plain") << 1;
        QTest::newRow("enciphered") << 2;
    }
    void identify()
    {
        QFETCH(int, level);
        SimLine line;
        line->setAccessLevel(uint8_t(level));
        QCOMPARE(logIn(""), level);
        // The answer is 29 bytes. At level 2 the 16 bytes from 12 are enciphered with KLIC, and
        // the first four of them are the chip's id.
        line->putChip(SimChip::mifare({0xDE, 0xAD, 0xBE, 0xEF}, 4));
        Frame answer = command(1);
        QCOMPARE(answer.size(), size_t(29));
        QCOMPARE(answer[8], uint8_t(0));
        QCOMPARE(answer[10], uint8_t(4));
        QCOMPARE(answer[11], uint8_t(4));
        QCOMPARE(answer[9], uint8_t(level == 2 ? 2 : 0));
        if (answer[9] == 2)
            DECRYPTHKX(KLIC.data(), answer.data() + 12, 8, 16, 48);
        QCOMPARE(hexOf(Frame(answer.begin() + 12, answer.begin() + 16)), QByteArray("DE AD BE EF"));
    }

    void noChipNoAnswerUntilOneIsPutOn()
    {
        SimLine line;
        QVERIFY(loadAll({{1, 0, Bytes(24, 0)}, {2, 0, parameters()}}));
        // With no chip on the reader, the command times out after 250 ms, but the reader keeps it
        // pending. Putting a chip on then sends the answer, with the command's code at byte 7, and
        // clears the pending command.
        QVERIFY(command(252, 250).empty());
        QCOMPARE(line->pendingChipCommand(), uint8_t(252));
        line->putChip(SimChip::desfire(DESFIRE_ID));
        TPOLE answer{};
        QVERIFY(WAITFORMESSAGE(4, 1, 500, answer));
        QCOMPARE(answer[7], uint8_t(252));
        QCOMPARE(line->pendingChipCommand(), uint8_t(0));
    }

    // A hang-up on the command's frame: before the reader carries it out, the chip stays as it was and the
    // reader holds nothing; after, the chip carried the command out; either way no answer comes.
    void hangUpOnAChosenFrame_data()
    {
        QTest::addColumn<ReaderSim::HangUpMoment>("moment");
        QTest::newRow("before carrying it out") << ReaderSim::HangUpMoment::BeforeCarryingOut;
        QTest::newRow("after carrying it out") << ReaderSim::HangUpMoment::AfterCarryingOut;
    }
    void hangUpOnAChosenFrame()
    {
        QFETCH(ReaderSim::HangUpMoment, moment);
        SimLine line;
        line->putChip(SimChip::desfire(DESFIRE_ID));
        QVERIFY(createRecord(Bytes(24, 0), Bytes(24, 0), "Novák"));
        // Matches the frame that starts the chip command: byte 0 is 3 and byte 4 is 44.
        line->hangUpOn([](const Frame &frame) { return frame[0] == 3 && frame[4] == 44; }, moment);
        QVERIFY(command(202).empty());
        QVERIFY(LINELOST());
        // Application 1 exists only if command 202 was carried out before the line went down.
        const bool written = line->chip()->applications.count(1) != 0;
        QCOMPARE(written, moment == ReaderSim::HangUpMoment::AfterCarryingOut);
        QCOMPARE(line->pendingChipCommand(), uint8_t(0));
    }

    void cancelledCommandGivesNoAnswer()
    {
        SimLine line;
        QVERIFY(command(218, 150).empty());
        // Byte 46 cancels the pending command 218, so a chip put on later brings no answer.
        QVERIFY(VYSLIBYTE(1, 46, 0));
        QCOMPARE(line->pendingChipCommand(), uint8_t(0));
        line->putChip(SimChip::desfire(DESFIRE_ID));
        TPOLE answer{};
        QVERIFY(!WAITFORMESSAGE(4, 1, 200, answer));
    }

    // The reports decoded as the program decodes them.
    void lastCardReports_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("id");
        QTest::newRow("0x88") << 0x88 << 255 << "04A1B2C3D4E5F6";
        QTest::newRow("0x99") << 0x99 << 6 << "04A1B2C3D4E5F6";
        QTest::newRow("0x97") << 0x97 << 6 << "04A1B2C3D4E5F6";
        QTest::newRow("0x98") << 0x98 << 6 << "04A1B2C3D4E5F6";
    }
    void lastCardReports()
    {
        QFETCH(int, form);
        QFETCH(int, type);
        QFETCH(QString, id);
        SimLine line;
        // Seeding with the form number gives each row its own code table, the same on every run.
        std::mt19937 random(static_cast<uint32_t>(form));
        line.useCodeTable(randomCodeTable(random));
        QCOMPARE(logIn(""), 1);
        line->putChip(SimChip::desfire(DESFIRE_ID));
        // Putting a chip on and taking it off leaves the reader a last card to report, and byte 14
        // asks for the report.
        line->removeChip();
        line->setLastCardReport(ReaderSim::LastCardReport(form));
        QVERIFY(VYSLIBYTE(1, 14, 0));
        TPOLE report{};
        QVERIFY(WAITFORMESSAGE(0, 1, 500, report));
        QCOMPARE(int(report[6]), form);
        const int n = report[5];
        int gotType = 0;
        QString gotId;
        // Form 0x88 has no type byte: the id runs from byte 7 for report[5] - 1 bytes, and the
        // type is fixed at 255.
        if (form == 0x88) {
            gotType = 255;
            for (int k = 0; k < n - 1; ++k)
                gotId += QString::asprintf("%02X", report[size_t(7 + k)]);
        } else if (form == 0x99) {
            // Form 0x99 carries the type at byte 8 and the id from byte 9, report[5] - 3 bytes
            // long.
            gotType = report[8];
            for (int k = 0; k < n - 3; ++k)
                gotId += QString::asprintf("%02X", report[size_t(9 + k)]);
        } else {
            // Forms 0x97 and 0x98 carry 16 enciphered bytes at 9 under an 8-byte key sent at 25.
            // Form 0x98 also enciphers them with KLIC, undone after the carried key, as with
            // loaded blocks.
            DECRYPTHKX(report.data() + 25, report.data() + 9, 8, 16, 48);
            if (form == 0x98)
                DECRYPTHKX(KLIC.data(), report.data() + 9, 8, 16, 48);
            gotType = report[9];
            gotId = QString::fromStdString(KARTA2STR(report.data() + 9));
        }
        QCOMPARE(gotType, type);
        QCOMPARE(gotId, id);
    }

    void keyExpired()
    {
        SimLine line;
        line->setLastCardReport(ReaderSim::LastCardReport::KeyExpired);
        QVERIFY(VYSLIBYTE(1, 14, 0));
        TPOLE frame{};
        QVERIFY(WAITFORMESSAGE(0, 1, 500, frame));
        // The whole answer is pinned down by its bytes 0, 5 and 6.
        QCOMPARE(frame[0], uint8_t(3));
        QCOMPARE(frame[5], uint8_t(8));
        QCOMPARE(frame[6], uint8_t(3));
    }

    // The card opens only with its key's type under a scheme that carries it (a scheme that cannot carry
    // the key type: "wrong key type"; a key of another type than the card's: an authentication error); 51
    // changes key 0 only and gives the card the new key's type.
    void cardKeyTypesAndSchemes_data()
    {
        QTest::addColumn<int>("cardType");
        QTest::addColumn<int>("scheme");
        QTest::addColumn<int>("keyType");
        QTest::addColumn<int>("keyNumber");
        QTest::addColumn<int>("newType");
        QTest::addColumn<int>("status");
        // In the status column, 0 means done, 3 a failed authentication, 4 a wrong key type, and 5
        // a key number other than 0.
        QTest::newRow("DES, basic") << 1 << 0x0A << 1 << 0 << 4 << 0;
        QTest::newRow("DES, ISO") << 1 << 0x1A << 1 << 0 << 1 << 0;
        QTest::newRow("3K3DES, ISO") << 3 << 0x1A << 3 << 0 << 4 << 0;
        QTest::newRow("3K3DES, basic") << 3 << 0x0A << 3 << 0 << 4 << 4;
        QTest::newRow("AES, AES") << 4 << 0xAA << 4 << 0 << 1 << 0;
        QTest::newRow("DES key for an AES card") << 4 << 0x0A << 1 << 0 << 4 << 3;
        QTest::newRow("DES key where AES is set") << 4 << 0xAA << 1 << 0 << 4 << 4;
        QTest::newRow("AES key under ISO") << 4 << 0x1A << 4 << 0 << 4 << 4;
        QTest::newRow("DES card, AES scheme") << 1 << 0xAA << 1 << 0 << 4 << 4;
        QTest::newRow("key number 1") << 1 << 0x0A << 1 << 1 << 4 << 5;
        QTest::newRow("new key without a type") << 1 << 0x0A << 1 << 0 << 0 << 4;
    }
    void cardKeyTypesAndSchemes()
    {
        QFETCH(int, cardType);
        QFETCH(int, scheme);
        QFETCH(int, keyType);
        QFETCH(int, keyNumber);
        QFETCH(int, newType);
        QFETCH(int, status);
        SimChip chip = SimChip::desfire(DESFIRE_ID);
        chip.cardKeyType = uint8_t(cardType);
        SimChipData data;
        Bytes block = parameters();
        block[3] = uint8_t(scheme);
        block[4] = uint8_t(keyType);
        block[5] = uint8_t(newType);
        block[6] = uint8_t(keyNumber);
        QVERIFY(data.load(2, 0, block));
        QVERIFY(data.load(5, 0, key({0xA0, 0xA1})));
        // Formatting and creating an application open the card the same way.
        const int opened = status == 5 || newType == 0 ? 0 : status;
        // A copy, so that formatting and creating do not change the chip that command 51 then
        // works on.
        SimChip other = chip;
        QCOMPARE(int(runChipCommand(other, 252, data).status), opened);
        QCOMPARE(int(runChipCommand(other, 202, data).status), opened);

        QCOMPARE(int(runChipCommand(chip, 51, data).status), status);
        // Only a successful change gives the card the new type and key. A refusal keeps cardType
        // and the zero key the chip started with.
        QCOMPARE(int(chip.cardKeyType), status == 0 ? newType : cardType);
        QCOMPARE(chip.cardKey[0], uint8_t(status == 0 ? 0xA0 : 0));
    }

    // A block loaded at offset 0 starts its kind afresh: a shorter name leaves no bytes of a longer one.
    void blockAtOffsetZeroStartsAfresh()
    {
        SimChipData data;
        QVERIFY(data.load(6, 0, Bytes(32, 'A')));
        // The second load at offset 0 drops the first: 24 'B' bytes followed by 8 zero bytes, with
        // no 'A' left.
        QVERIFY(data.load(6, 0, Bytes(24, 'B')));
        QCOMPARE(data.kind(6), padded(Bytes(24, 'B'), 32));
        QVERIFY(data.load(3, 0, RECORD_LOW));
        // A load at a nonzero offset adds to the kind, so the two halves make the full 64-byte
        // RECORD.
        QVERIFY(data.load(3, 32, RECORD_HIGH));
        QCOMPARE(data.kind(3), RECORD);
    }
};

QTEST_GUILESS_MAIN(ChipTest)
#include "tst_chip.moc"
