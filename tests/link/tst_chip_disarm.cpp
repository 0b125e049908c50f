// What the reader may still hold armed: the link knows it from what went out (a start, acknowledged or
// not, until its answer is taken or a cancel acknowledged) and cancels it when asked, whichever window
// started it; a cancel that a stopped link did not send is neither counted as sent nor owed.

#include "SimLine.h"

#include "app/reader/Timings.h"
#include "link/hardware_checks.h"
#include "tests/link/StillTimes.h"

#include <QElapsedTimer>

#include <atomic>
#include <memory>

namespace {

using Frame = ReaderSim::Frame;

constexpr uint8_t StartChipCommand = 44;
constexpr uint8_t CancelChipCommand = 46;
constexpr int32_t RecordCode = 202;

size_t countReceived(const ReaderSim &sim, uint8_t command)
{
    size_t count = 0;
    for (const Frame &frame : sim.receivedFrames())
        count += frame.size() == 8 && frame[0] == 3 && frame[4] == command ? 1 : 0;
    return count;
}

} // namespace

class ChipDisarmTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { forgetOwedReplies(); }
    void cleanup()
    {
        setLinkStopped(false);
        forgetOwedReplies();
    }

    // A start that went out is armed until its answer is taken or a cancel is acknowledged; disarming
    // cancels it on the reader, and with nothing armed sends nothing.
    void whatWentOutIsDisarmed_data()
    {
        QTest::addColumn<bool>("startAcknowledged");
        QTest::addColumn<bool>("answerTaken");
        QTest::newRow("acknowledged start") << true << false;
        QTest::newRow("start whose acknowledgement was lost") << false << false;
        QTest::newRow("answer taken") << true << true;
    }
    void whatWentOutIsDisarmed()
    {
        QFETCH(bool, startAcknowledged);
        QFETCH(bool, answerTaken);
        SimLine line;
        QVERIFY(!chipCommandMayBeArmed());
        if (!startAcknowledged)
            line->dropAnswers(5);
        const TShortCommandResult start = armChipCommand(UART_DEVID, RecordCode);
        QCOMPARE(start.acknowledged, startAcknowledged);
        QVERIFY(start.sends > 0);
        QCOMPARE(line->pendingChipCommand(), uint8_t(RecordCode));
        QVERIFY(chipCommandMayBeArmed());
        if (answerTaken)
            chipAnswerTaken(RecordCode, start.sends);

        line->clearReceived();
        const TChipCancel cancel = disarmChipCommand();
        QVERIFY(cancel.confirmed);
        QCOMPARE(countReceived(*line, CancelChipCommand), size_t(answerTaken ? 0 : 1));
        QVERIFY(!chipCommandMayBeArmed());
        // (Where the answer is only declared taken, the simulated reader still holds the start.)
        if (!answerTaken)
            QCOMPARE(line->pendingChipCommand(), uint8_t(0));
    }

    // A cancel the reader never acknowledges leaves the command armed, to be cancelled again.
    void unconfirmedCancelLeavesItArmed()
    {
        SimLine line;
        auto confirming = std::make_shared<std::atomic<bool>>(false);
        line->setResponder([confirming](const Frame &frame) -> std::optional<std::vector<Frame>> {
            if (frame.size() == 8 && frame[0] == 3 && frame[4] == CancelChipCommand && !*confirming)
                return std::vector<Frame>{};
            return std::nullopt;
        });
        const TShortCommandResult start = armChipCommand(UART_DEVID, RecordCode);
        QVERIFY(start.acknowledged);
        QVERIFY(!cancelChipCommand(UART_DEVID, RecordCode, start.sends, nullptr, PENDING_CANCEL_RETRY_MS).confirmed);
        QVERIFY(chipCommandMayBeArmed());
        *confirming = true;
        QVERIFY(disarmChipCommand().confirmed);
        QVERIFY(!chipCommandMayBeArmed());
        QCOMPARE(line->pendingChipCommand(), uint8_t(0));
    }

    // The cancel serves the windows while it waits for the reader, however long the reader keeps silent.
    void unconfirmedCancelServesTheWindows()
    {
        SimLine line;
        line->setResponder([](const Frame &frame) -> std::optional<std::vector<Frame>> {
            if (frame.size() == 8 && frame[0] == 3 && frame[4] == CancelChipCommand)
                return std::vector<Frame>{};
            return std::nullopt;
        });
        const TShortCommandResult start = armChipCommand(UART_DEVID, RecordCode);
        QVERIFY(start.acknowledged);
        QElapsedTimer clock;
        StillTimes still;
        clock.start();
        still.start();
        QVERIFY(!disarmChipCommand().confirmed);
        const qint64 longest = still.longest();
        QVERIFY2(clock.elapsed() >= timings::CancelBudgetMs, QByteArray::number(clock.elapsed()));
        QVERIFY2(longest < timings::LongestStillMs, QByteArray::number(longest));
        // The cancel goes again once its acknowledgement's wait is over, never faster: up to the budget's
        // end the line carries one cancel a wait (the simulated reader may still be reading the last).
        QTest::qWait(100);
        size_t cancels = 0;
        for (const Frame &frame : line->receivedFrames())
            cancels += frame.size() == 8 && frame[0] == 3 && frame[4] == CancelChipCommand ? 1 : 0;
        QVERIFY2(cancels <= size_t(CHIP_CANCEL_BUDGET_MS / SHORT_COMMAND_ACK_MS + 1),
                 QByteArray::number(qulonglong(cancels)));
    }

    // While the link is stopped the cancel goes nowhere: it is not counted as sent, so no acknowledgement
    // of it is owed, and the next cancel is confirmed by its first acknowledgement.
    void stoppedCancelIsNotOwed()
    {
        SimLine line;
        const TShortCommandResult start = armChipCommand(UART_DEVID, RecordCode);
        QVERIFY(start.acknowledged);
        line->clearReceived();
        setLinkStopped(true);
        QVERIFY(!cancelChipCommand(UART_DEVID, RecordCode, start.sends).confirmed);
        setLinkStopped(false);
        QCOMPARE(line->receivedCount(), size_t(0));
        QVERIFY(chipCommandMayBeArmed());

        QVERIFY(disarmChipCommand().confirmed);
        QCOMPARE(countReceived(*line, CancelChipCommand), size_t(1));
        QCOMPARE(countReceived(*line, StartChipCommand), size_t(0));
        QCOMPARE(line->pendingChipCommand(), uint8_t(0));
    }
};

QTEST_GUILESS_MAIN(ChipDisarmTest)
#include "tst_chip_disarm.moc"
