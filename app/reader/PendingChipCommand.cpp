/*
 * Tracks one chip command armed on the reader for a window. arm sends it through armChipCommand
 * and, once acknowledged, records the address, code, send count and a start clock; keep then ties
 * it to the owner's ReaderOperation so that each tick of the poll runs as a step. tick cancels on
 * Stop, otherwise listens for an answer, otherwise checks the time window in goesOn. Every path
 * that stops waiting ends in forget, which zeroes address, code and sends_ and releases the
 * owner's kept operation.
 */
#include "app/reader/PendingChipCommand.h"

#include "app/chips/ChipOutcome.h"
#include "app/chips/KardimoPN512ChipCodes.h"
#include "app/reader/ReaderOperation.h"
#include "app/reader/Timings.h"

PendingChipCommand::PendingChipCommand(const QWidget *owner)
    : owner_(owner)
{}

// ---- Arming ---------------------------------------------------------------------------------------------

PendingChipCommand::Armed PendingChipCommand::arm(int32_t readerAddress, int32_t command, const QString &checkButton,
                                                  TPOLE *answer)
{
    const TShortCommandResult start = armChipCommand(readerAddress, command);
    checkButton_ = checkButton;
    // Recorded even when the start fails, so that notArmed can later report the command, its sends
    // and whether the cancel of the tries was confirmed.
    lastArm_ = {start.acknowledged, start.sends, {command, start.sends}};
    if (start.acknowledged) {
        address = readerAddress;
        code = command;
        // Reset to this start's count; armAgain adds to it.
        sends_ = start.sends;
        started = QDateTime::currentDateTime();
        // Started only on acknowledgement; goesOn counts an invalid clock as 0 ms elapsed.
        clock_.start();
        return lastArm_;
    }
    // One of the tries may have reached the reader although no acknowledgement came back.
    if (start.sends > 0) {
        const TChipCancel cancelled = cancelChipCommand(readerAddress, command, start.sends, answer);
        lastArm_.tries.cancelled = true;
        lastArm_.tries.confirmed = cancelled.confirmed;
        lastArm_.tries.answered = cancelled.answered;
    }
    return lastArm_;
}

TShortCommandResult PendingChipCommand::armAgain()
{
    const TShortCommandResult again = armChipCommand(address, code);
    // Accumulates, so answerTaken reports every run. For example, 2 sends from arm plus 1 from
    // armAgain gives 3.
    sends_ += again.sends;
    return again;
}

PendingChipCommand::Kept PendingChipCommand::keep(TPOLE *answer)
{
    // A refused keep goes through stopWaiting, which cancels what may be armed and resets the
    // state.
    if (ReaderOperation::keep(owner_))
        return {true, {}};
    return {false, stopWaiting(answer)};
}

// ---- The poll -------------------------------------------------------------------------------------------

PendingChipCommand::Heard PendingChipCommand::tick(TPOLE &frame, bool stopRequested, int32_t windowMs)
{
    Heard heard;
    heard.code = code;
    if (stopRequested) {
        // The chip may have been put on just before: its answer, read by the cancel, is the outcome.
        const Ended ended = cancelled(code != 0 && sends_ > 0, &frame);
        heard.sends = ended.sends;
        if (ended.answered) {
            // (The cancel has settled what a command sent more than once still owes.)
            sends_ = 0;
            // forget is not called here: address and code stay set for the window to end the
            // command.
            heard.kind = Heard::Answer;
            heard.afterStop = true;
            return heard;
        }
        forget();
        heard.kind = Heard::Stopped;
        heard.told = stopped(ended);
        return heard;
    }
    heard.kind = listen(frame);
    if (heard.kind == Heard::Answer)
        heard.sends = answerTaken();
    if (heard.kind != Heard::Nothing)
        return heard;
    // No Stop and no answer: the elapsed time and the line decide between Nothing and WindowOver.
    return goesOn(windowMs);
}

PendingChipCommand::Heard PendingChipCommand::goesOn(int32_t windowMs)
{
    Heard heard;
    heard.code = code;
    // With windowMs 30000, 12000 ms elapsed and the line up, this returns Nothing with elapsedMs
    // 12000. At 30001 ms, or once the line is lost, the command is cancelled and forgotten.
    heard.elapsedMs = clock_.isValid() ? clock_.elapsed() : 0;
    // A line that has hung up brings no answer: the wait ends at once.
    if (heard.elapsedMs <= windowMs && !LINELOST())
        return heard;
    // Nobody waits any more: a chip put on later must be left alone.
    const Ended ended = stopWaiting();
    heard.kind = Heard::WindowOver;
    heard.told = chipoutcome::windowOver(ended.code, ended.confirmed, checkButton_);
    return heard;
}

PendingChipCommand::Heard::Kind PendingChipCommand::listen(TPOLE &frame)
{
    // Byte 6 of the frame must be the chip answer type, and byte 7 carries the code compared
    // below.
    if (!WAITFORMESSAGE(protocol::DataFrameType, uint32_t(address), timings::AnswerWaitMs, frame) ||
        frame[6] != protocol::ChipAnswer)
        return Heard::Nothing;
    // A late answer of an earlier command is passed over while a command waits for its own.
    if (isStaleChipAnswer(frame) && code != 0)
        return Heard::Nothing;
    return frame[7] == code ? Heard::Answer : Heard::AnotherAnswer;
}

int32_t PendingChipCommand::answerTaken()
{
    // chipAnswerTaken is given how often the command went, so the answers of its other runs are
    // expected.
    const int32_t taken = sends_;
    chipAnswerTaken(code, taken);
    sends_ = 0;
    return taken;
}

// ---- Stop and the cancel --------------------------------------------------------------------------------

PendingChipCommand::Ended PendingChipCommand::cancelled(bool cancel, TPOLE *answer)
{
    Ended ended;
    ended.code = code;
    ended.sends = sends_;
    if (cancel) {
        const TChipCancel result = cancelChipCommand(address, code, sends_, answer);
        ended.cancelled = true;
        ended.confirmed = result.confirmed;
        ended.answered = result.answered;
    }
    return ended;
}

PendingChipCommand::Ended PendingChipCommand::stopWaiting(TPOLE *answer)
{
    // Cancels only while the answer is untaken (sends_ > 0). cancel, by contrast, goes whenever an
    // address is set.
    const Ended ended = cancelled(code != 0 && sends_ > 0, answer);
    forget();
    return ended;
}

PendingChipCommand::Ended PendingChipCommand::cancel(TPOLE *answer)
{
    const Ended ended = cancelled(address != 0, answer);
    forget();
    return ended;
}

void PendingChipCommand::forget()
{
    address = 0;
    code = 0;
    sends_ = 0;
    // Releases the kept operation only if this owner holds it.
    ReaderOperation::finish(owner_);
}

QString PendingChipCommand::notArmed(const QString &text) const
{
    return chipoutcome::notAcknowledged(text, lastArm_.tries.code, lastArm_.sends, lastArm_.tries.confirmed,
                                        checkButton_);
}

QString PendingChipCommand::stopped(const Ended &ended) const
{
    return chipoutcome::stopped(ended.code, ended.confirmed, checkButton_);
}

QString PendingChipCommand::afterRepeatedStart(const QString &text, const Heard &answer) const
{
    return chipoutcome::afterRepeatedStart(text, answer.code, answer.sends, checkButton_);
}

QString PendingChipCommand::withoutAnswer(const QString &text, const Ended &ended) const
{
    return chipoutcome::withoutAnswer(text, ended.code, ended.confirmed, checkButton_);
}

// ---- Closing inside a wait ------------------------------------------------------------------------------

void PendingChipCommand::closeOnceUnwound(std::function<void()> closeAgain)
{
    ReaderOperation::requestClose(std::move(closeAgain));
}

bool PendingChipCommand::closeInsideItsWait(int32_t readerAddress, std::function<void()> closeAgain)
{
    if (!ReaderOperation::inStepOf(owner_))
        return false;
    closeOnceUnwound([this, readerAddress, closeAgain = std::move(closeAgain)] {
        // A zero address means nothing was pending, although a cut-short start may still have
        // armed something. The cancel runs only if the owner's operation is granted, and
        // closeAgain runs in either case.
        if (address == 0 && FTASSIGNED() && !LINELOST()) {
            const ReaderOperation operation = ReaderOperation::beginFor(owner_);
            if (operation)
                cancelChipCommand(readerAddress, 0, 0);
        }
        closeAgain();
    });
    return true;
}
