// The simulator as its user drives it: chips given as text and presented by command, the report form of
// each chip, its own bus address, the bounded record and the random fault rates.

#include "SimLine.h"

#include "sim/SimConsole.h"

#include <unistd.h>

namespace {

using Frame = ReaderSim::Frame;
using Report = ReaderSim::LastCardReport;

// Builds a type-3 frame whose payload repeats the code before the parameter. The acknowledgement
// echoes the frame's last byte (see faultRates), and varying the parameter keeps frames apart in
// the record.
Frame shortCommand(uint8_t address, uint8_t code, uint8_t parameter)
{
    return ReaderSim::makeFrame(3, {code, code, parameter}, address, 255);
}

// QVERIFY fails the test when the text cannot be written to the port.
void send(const std::string &text)
{
    QVERIFY(writeToPort(text));
}

// Everything the line brings within ms, and when its first character came (-1: none came).
struct Arrival
{
    std::string text;
    qint64 firstMs = -1;
};
// Reads one character at a time. Each wait gets only the time left, so the whole call stays within
// ms, and the first timeout or failed read ends it.
Arrival readFor(int ms)
{
    Arrival arrival;
    const auto start = std::chrono::steady_clock::now();
    char c;
    for (;;) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        // Example: with ms = 900 and 200 ms gone, the next read waits at most 700 ms.
        if (elapsed >= ms || READFTRAW(&c, 1, int32_t(ms - elapsed)) != 1)
            return arrival;
        // Only the first character's arrival time is kept; later characters leave it unchanged.
        if (arrival.firstMs < 0)
            arrival.firstMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        arrival.text += c;
    }
}

// The chip's answer to chip command 176 with the parameter block of the configurator's default chip fields
// as the chip list loads it (DESFire application 1, file 1 + 1; MIFARE address 0 + 4).
SimChipAnswer readName(SimChip chip)
{
    SimChipData data;
    const std::vector<uint8_t> parameters =
        chip.isDesfire() ? std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 1, 2} : std::vector<uint8_t>{4};
    data.load(2, 0, parameters);
    // Callers check status 0 and then read the name as a NUL-terminated byte string.
    return runChipCommand(chip, 176, data);
}

} // namespace

// Each test builds its own SimLine, so chips, report forms, records and fault knobs start fresh in
// every slot.
class ConsoleTest : public QObject
{
    Q_OBJECT

private slots:
    // A type of -1 marks text that must not parse. The 15-byte row is accepted, while the last bad
    // row, one byte longer, must fail.
    void chipsAsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("id");
        QTest::newRow("DESFire") << "6:04A1B2C3D4E5F6" << 6 << QByteArray("04 A1 B2 C3 D4 E5 F6");
        QTest::newRow("MIFARE, lower case") << "1:deadbeef" << 1 << QByteArray("DE AD BE EF");
        QTest::newRow("15 bytes") << "34:000102030405060708090A0B0C0D0E" << 34
                                  << QByteArray("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E");
        for (const char *bad :
             {"6", ":04A1", "6:", "6:04A", "6:XY", "300:04", "-1:04", "+6:04", "6:0102030405060708090A0B0C0D0E0F10"})
            QTest::newRow(bad) << bad << -1 << QByteArray();
    }
    void chipsAsText()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(QByteArray, id);
        const std::optional<SimChip> chip = parseSimChip(text.toStdString());
        // Parsing must succeed exactly for the rows with a type of 0 or more.
        QCOMPARE(chip.has_value(), type >= 0);
        if (chip) {
            QCOMPARE(int(chip->type), type);
            // hexOf gives upper-case bytes separated by spaces, so the lower-case "deadbeef"
            // compares as "DE AD BE EF".
            QCOMPARE(hexOf(chip->id), id);
        }
    }

    void chipsComeAndGoByCommand()
    {
        SimLine line;
        // An empty reply means the command was accepted; any error comes back as text (see the
        // wrong commands below). Everything after the chip text, spaces included, becomes the
        // name.
        QCOMPARE(runConsoleCommand(*line, "chip 6:04A1B2C3D4E5F6 Jan Novák"), std::string());
        QVERIFY(line->chip());
        QCOMPARE(hexOf(line->chip()->id), QByteArray("04 A1 B2 C3 D4 E5 F6"));
        const SimChipAnswer named = readName(*line->chip());
        QCOMPARE(int(named.status), 0);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(named.name->data())), QByteArray("Jan Novák"));

        // Spaces around the command are dropped: the name read back has no trailing spaces.
        QCOMPARE(runConsoleCommand(*line, "  chip 1:12345678 Eva Malá  "), std::string());
        QCOMPARE(int(line->chip()->type), 1);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(readName(*line->chip()).name->data())),
                 QByteArray("Eva Malá"));

        // A name longer than the chip holds ends with the last whole character that fits.
        QCOMPARE(runConsoleCommand(*line, "chip 1:01020304 " + std::string(31, 'x') + "á"), std::string());
        // In UTF-8 the 'á' takes two bytes, so the 33-byte name does not fit in 32 bytes. It is
        // cut after the 31 'x', leaving a NUL rather than half a character.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(readName(*line->chip()).name->data()), 32),
                 QByteArray(31, 'x') + '\0');

        // Without a name a DESFire chip holds no application the name could be read from.
        QCOMPARE(runConsoleCommand(*line, "chip 6:0102030405060708"), std::string());
        QVERIFY(readName(*line->chip()).status != 0);

        // After remove, line->chip() is empty.
        QCOMPARE(runConsoleCommand(*line, "remove"), std::string());
        QVERIFY(!line->chip());
        // Empty lines, blank lines and comment lines are accepted silently.
        for (const char *quiet : {"", "   ", "# a comment"})
            QCOMPARE(runConsoleCommand(*line, quiet), std::string());
        // Each of these gets error text. QVERIFY2 names the failing command.
        for (const char *wrong : {"chip", "chip 6:XY Jan", "report 42", "report", "remove now", "present 6:01"})
            QVERIFY2(!runConsoleCommand(*line, wrong).empty(), wrong);
    }

    // The report of the last chip: the form set by command, a chip's own form, and the default, which
    // names the chip's type.
    void reportForms()
    {
        SimLine line;
        // Sends command 14 and reads up to three messages of up to 300 ms each, skipping type-2
        // frames. A type-3 answer counts as 0x03; any other answer gives the code in byte 6. The
        // result is -1 if nothing fitting comes.
        const auto reportCode = [] {
            const Frame request = shortCommand(1, 14, 0);
            send(ReaderSim::lineText(request));
            TPOLE answer{};
            for (int k = 0; k < 3; ++k) {
                if (WAITFORMESSAGE(0, UART_DEVID, 300, answer) && answer[0] != 2)
                    return answer[0] == 3 ? 0x03 : int(answer[6]);
            }
            return -1;
        };
        line->putChip(SimChip::desfire({1, 2, 3, 4, 5, 6, 7}));
        // The default form for a DESFire chip is 0x99.
        QCOMPARE(reportCode(), 0x99);
        // Each report command changes the form of the next report. "expired" makes the reader
        // answer with a type-3 frame, which the lambda maps to 0x03.
        for (const auto &[command, code] : {std::pair{"report 88", 0x88},
                                            {"report 97", 0x97},
                                            {"report 98", 0x98},
                                            {"report expired", 0x03},
                                            {"report 99", 0x99}}) {
            QCOMPARE(runConsoleCommand(*line, command), std::string());
            QCOMPARE(reportCode(), code);
        }
        // A chip's own form overrides the default for that chip.
        line->putChip(SimChip::mifare({1, 2, 3, 4}), Report::Enciphered);
        QCOMPARE(reportCode(), 0x97);
        line->removeChip();
        // Once the chip is removed, the report still describes the last chip that was present.
        QCOMPARE(reportCode(), 0x97);
        line->putChip(SimChip::mifare({1, 2, 3, 4}));
        // The same MIFARE chip without a form of its own reports 0x99 again.
        QCOMPARE(reportCode(), 0x99);
    }

    void answersOnlyFramesToItsOwnAddress()
    {
        SimLine line;
        const Frame elsewhere = shortCommand(2, 3, 0);
        send(ReaderSim::lineText(elsewhere));
        // A frame addressed to 2 draws no acknowledgement.
        QVERIFY(!WAITFORACK(300, elsewhere.data()));
        const Frame own = shortCommand(ReaderSim::READER_ADDRESS, 3, 0);
        send(ReaderSim::lineText(own));
        QVERIFY(WAITFORACK(300, own.data()));
        // Frames to other addresses are still recorded, in the order they came.
        QCOMPARE(line->receivedFrames(), (std::vector<Frame>{elsewhere, own}));
    }

    void theRecordKeepsTheLatestFrames()
    {
        SimLine line;
        // Noise and frames to another address, so that the reader stays silent.
        std::string text(ReaderSim::RECORD_CHARACTERS, 'z');
        // Ten frames more than the record holds, so the first ten must fall out.
        const size_t count = ReaderSim::RECORD_FRAMES + 10;
        for (size_t k = 0; k < count; ++k)
            text += ReaderSim::lineText(shortCommand(2, 44, uint8_t(k)));
        send(text);
        // The generous wait covers the whole burst being parsed, noise included.
        QVERIFY(line->waitForReceived(count, std::chrono::seconds(20)));
        const std::vector<Frame> kept = line->receivedFrames();
        QCOMPARE(kept.size(), ReaderSim::RECORD_FRAMES);
        QCOMPARE(kept.back(), shortCommand(2, 44, uint8_t(count - 1)));
        // The oldest kept frame is the eleventh one sent, with parameter 10.
        QCOMPARE(kept.front(), shortCommand(2, 44, uint8_t(10)));
        // The count covers every frame received, not only those the record kept.
        QCOMPARE(line->receivedCount(), count);
        QCOMPARE(line->receivedText().size(), ReaderSim::RECORD_CHARACTERS);
        // The character record keeps the tail of the text, RECORD_CHARACTERS long.
        QVERIFY(std::string_view(text).ends_with(line->receivedText()));
    }

    // Each row's number indexes the knobs in faultRates. Row 5 sets none and serves as the
    // baseline.
    void faultRates_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("lost answers") << 0;
        QTest::newRow("late answers") << 1;
        QTest::newRow("noise") << 2;
        QTest::newRow("busy frames") << 3;
        QTest::newRow("bad sums") << 4;
        QTest::newRow("none") << 5;
    }
    void faultRates()
    {
        QFETCH(int, fault);
        SimLine line;
        SimLineFaults::Random rates;
        // The order here must match the row numbers in faultRates_data.
        double *const knobs[] = {&rates.droppedAnswers, &rates.lateAnswers, &rates.noise, &rates.busy,
                                 &rates.wrongChecksums};
        // A rate of 1 makes the chosen fault hit this single request for certain.
        if (fault < 5)
            *knobs[fault] = 1;
        line->setRandomFaults(rates);

        const Frame request = shortCommand(1, 46, 0);
        // The expected acknowledgement is a type-2 frame carrying 3 and the request's last byte.
        const std::string ack = ReaderSim::lineText(ReaderSim::makeFrame(2, {0, 3, request.back()}));
        send(ReaderSim::lineText(request));
        // Waiting lateMaxMs plus 300 ms lets even the latest delayed answer arrive.
        const Arrival arrival = readFor(rates.lateMaxMs + 300);
        switch (fault) {
        case 0:
            QCOMPARE(arrival.text, std::string());
            break;
        case 1:
            QCOMPARE(arrival.text, ack);
            // A late answer must not start before lateMinMs, with 10 ms allowed for timing.
            QVERIFY2(arrival.firstMs >= rates.lateMinMs - 10, QByteArray::number(arrival.firstMs));
            break;
        case 2:
            // The noise comes before the acknowledgement, which still arrives whole at the end.
            QVERIFY(arrival.text.size() > ack.size());
            QVERIFY(std::string_view(arrival.text).ends_with(ack));
            break;
        case 3: {
            // Busy frames while the answer is held back, then the answer.
            const std::string busy = ReaderSim::lineText(ReaderSim::makeFrame(10, {0, rates.busyAskMs}));
            QVERIFY(std::string_view(arrival.text).starts_with(busy));
            QVERIFY(std::string_view(arrival.text).ends_with(ack));
            // Everything before the acknowledgement must be whole busy frames.
            QCOMPARE((arrival.text.size() - ack.size()) % busy.size(), size_t(0));
        } break;
        case 4:
            // Only the last two characters may differ: the rest of the answer is unchanged.
            QCOMPARE(arrival.text.size(), ack.size());
            QVERIFY(arrival.text != ack);
            QCOMPARE(arrival.text.substr(0, ack.size() - 2), ack.substr(0, ack.size() - 2));
            break;
        default:
            QCOMPARE(arrival.text, ack);
            // Without faults, the answer starts within 100 ms.
            QVERIFY2(arrival.firstMs < 100, QByteArray::number(arrival.firstMs));
        }
    }
};

QTEST_GUILESS_MAIN(ConsoleTest)
#include "tst_console.moc"
