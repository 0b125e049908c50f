#pragma once
// A chip command armed on the reader, and the program's conversation with the reader about it: one for
// every window that arms one (the main window's chip commands and its simple chip, the card wizard, the
// chip list).
//
// The reader keeps one chip command armed until a chip comes, carries it out and sends one answer that
// names only the command's code; its acknowledgements name no request either (link/hardware.h, "Requests
// whose answers name no request"). So, here and nowhere else:
//  - a start the reader did not acknowledge may have armed it all the same: its tries are cancelled at
//    once;
//  - the command goes on after the handler that armed it: the window keeps its operation, and every tick
//    of the poll is a step of it, with one wait for the answer, in which a late answer of an earlier
//    command is passed over; past the time window (or on a lost line) the command is given up;
//  - "Stop" cancels it, and an answer the cancel reads is the command's outcome;
//  - whenever the program stops waiting, what may still be armed is cancelled within the cancel's budget
//    whatever the reader does, and what the program cannot know (what the chip did, whether the reader
//    took the cancel) is told with the same sentences (ChipOutcome.h);
//  - a window closed while a handler talks to the reader closes once that handler has ended.
// The windows keep their own texts, their timers and what they do with an answer.

#include "link/hardware.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

class PendingChipCommand
{
public:
    // owner: the window whose operation the command is.
    explicit PendingChipCommand(const QWidget *owner);
    PendingChipCommand(const PendingChipCommand &) = delete;
    PendingChipCommand &operator=(const PendingChipCommand &) = delete;

    // The reader's address the command went to (0: nothing of it is outstanding), its code (0: none) and
    // when it was armed. The windows name them PrikazAdresa, PrikazKod and PrikazStart.
    int32_t address = 0;
    int32_t code = 0;
    QDateTime started;

    // ---- Arming -------------------------------------------------------------------------------------

    // How the program stopped waiting for a command (or gave up the tries of a start).
    struct Ended
    {
        int32_t code = 0;
        int32_t sends = 0;      // how often it went since its answer was last taken
        bool cancelled = false; // a cancel went
        bool confirmed = true;  // the reader took that cancel
        bool answered = false;  // the cancel read the command's answer
    };
    // How a start went.
    struct Armed
    {
        bool acknowledged = false;
        int32_t sends = 0; // how often the short command went
        Ended tries;       // not acknowledged: the cancel of the tries
        explicit operator bool() const { return acknowledged; }
    };
    // Short command 44 arms code at the reader's address. Acknowledged, the command is pending from now
    // on (its time window begins); checkButton is the button that shows what a chip holds, named where the
    // user is told what the program cannot know. Not acknowledged, one of the tries may have armed it all
    // the same: they are cancelled at once (an answer the cancel reads is copied into answer).
    Armed arm(int32_t readerAddress, int32_t command, const QString &checkButton, TPOLE *answer = nullptr);
    // The pending command armed once more (the chip list's cycle): its tries count with the earlier ones.
    TShortCommandResult armAgain();

    struct Kept
    {
        bool kept = false;
        Ended ended; // refused: the cancel
        explicit operator bool() const { return kept; }
    };
    // The command just armed goes on after its handler: the owner keeps the operation, and the poll's
    // ticks are steps of it. Refused (another window keeps an operation), nothing would poll the command:
    // it is cancelled at once (stopWaiting) and told as after Stop.
    Kept keep(TPOLE *answer = nullptr);

    // ---- The poll -----------------------------------------------------------------------------------

    // What a tick of the poll heard.
    struct Heard
    {
        enum Kind {
            Nothing,       // no answer yet: the command is pending, elapsedMs since it was armed
            Answer,        // the command's answer, in the frame
            AnotherAnswer, // an answer with another code, in the frame; the command is still pending
            Stopped,       // "Stop" without the answer: nothing pending any more
            WindowOver,    // the time window over, or the line lost: nothing pending any more
        };
        Kind kind = Nothing;
        int32_t code = 0;       // the command the tick was about
        int32_t sends = 0;      // Answer: how often the command went (a run before this one may have done it)
        bool afterStop = false; // Answer: read by the cancel of a "Stop"
        qint64 elapsedMs = 0;
        QString told; // Stopped, WindowOver: what the user is told (empty: nothing)
    };
    // One tick. When stopRequested ("Stop"), the command is cancelled, and an answer the cancel reads is
    // its outcome (taken, and the command still pending, for the window to end). Otherwise one wait for
    // the answer (listen); an answer of this command is taken. Without one, the time window: windowMs
    // since the command was armed (goesOn).
    Heard tick(TPOLE &frame, bool stopRequested, int32_t windowMs);
    // No answer to act on in this tick: the gauge's time (Nothing), or past windowMs or on a lost line the
    // command given up, cancelled on the reader (WindowOver).
    Heard goesOn(int32_t windowMs);
    // One wait for a chip answer: Nothing, Answer (this command's code) or AnotherAnswer. An answer that
    // an earlier command still owed is passed over while a command is pending.
    Heard::Kind listen(TPOLE &frame);
    // The command's answer has been taken: the answers of its other runs are owed. How often it went.
    int32_t answerTaken();

    // ---- Stop and the cancel ------------------------------------------------------------------------

    // The program stops waiting for the command: it is cancelled on the reader while it may still be
    // armed there (its answer not taken), within the cancel's budget, reading what comes meanwhile (an
    // answer into answer). Nothing is pending afterwards and the owner's operation is over.
    Ended stopWaiting(TPOLE *answer = nullptr);
    // The cancel at the command's address whether or not it is still armed there (the chip list's cycle
    // stops), within the cancel's budget; nothing is outstanding afterwards and the owner's operation is
    // over. Sends nothing (a confirmed cancel) when nothing is outstanding.
    Ended cancel(TPOLE *answer = nullptr);
    // The program stops waiting without a word to the reader (the line is lost, or the program's last
    // operation holds the reader, which cancels what any window armed).
    void forget();

    // What the user is told (the window's own text first where it has one): the start not acknowledged
    // (the last arm), stopped without the answer, an error answer to a command sent more than once, and
    // the command ended without its answer.
    QString notArmed(const QString &text) const;
    QString stopped(const Ended &ended) const;
    QString afterRepeatedStart(const QString &text, const Heard &answer) const;
    QString withoutAnswer(const QString &text, const Ended &ended) const;

    // ---- Closing inside a wait ----------------------------------------------------------------------

    // A close that cannot cancel now, for a handler talks to the reader (or a close asked inside a wait
    // waits for its handler to unwind): the link stops, so that the handler ends at its next step without a
    // box, and closeAgain runs from the event loop once it has unwound (and cancels as every close does).
    static void closeOnceUnwound(std::function<void()> closeAgain);
    // The owner closed inside the wait of one of its own handlers (false, and nothing done, otherwise):
    // closeOnceUnwound. A handler cut short before its command was pending (a start) may have armed it all
    // the same: a cancel goes to readerAddress first, within an operation of the owner.
    bool closeInsideItsWait(int32_t readerAddress, std::function<void()> closeAgain);

private:
    // The command as it ends: when cancel, cancelled on the reader within the cancel's budget (an answer
    // that the cancel reads copied into answer).
    Ended cancelled(bool cancel, TPOLE *answer);

    const QWidget *owner_;
    // How often the command went since its answer was last taken: the runs whose answers may still come.
    int32_t sends_ = 0;
    // Time since the command was armed, on a monotonic clock.
    QElapsedTimer clock_;
    QString checkButton_;
    Armed lastArm_;
};
