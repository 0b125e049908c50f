#pragma once
// One reader operation at a time, in every window.
//
// The reader's answers name no request, and the link's waits let the windows handle their events: an
// operation started from inside another one's wait would share its line, its data blocks and its pending
// chip command. So every handler that talks to the reader begins with one of the named ways below and
// starts nothing when it is refused:
//
//     const ReaderOperation operation = ReaderOperation::begin();
//     if (!operation)
//         return;
//
// An operation that goes on after its handler has returned (a chip command waiting for a chip, polled by a
// timer) is kept by its owner (keep) until the owner finishes it; the poll's ticks are steps of it
// (stepOf, tickOf). Nothing else begins while an operation is kept.
//
// While a handler talks to the reader, the user's input to the program's windows (clicks, keys, the
// wheel, the input method) is held back and delivered in its order once that step has ended; only the
// controls that stop it (the chip list's "Zastavit", the progress window) take it at once. A drop, whose
// source waits for the answer, is refused instead. The cursor shows that the program is busy; closing a
// window then stops that window's operation at its next step (requestClose).

#include <cstddef>
#include <functional>

class QWidget;

class [[nodiscard]] ReaderOperation
{
public:
    // The bound of the held input: past this many events (the pointer's moves count once while it only
    // moves) further input is refused until the held input has been delivered.
    static constexpr size_t HeldInputMost = 4096;

    // An operation of the main window; refused while another one runs or is kept.
    static ReaderOperation begin();
    // An operation of window (the chip list, the wizard): closing that window stops it, and closing
    // another window does not. Refused while another one runs or is kept.
    static ReaderOperation beginFor(const QWidget *window);
    // A step of the operation that owner keeps (a tick of its poll, the cancel when it stops); refused
    // when owner keeps none or a handler is already talking to the reader.
    static ReaderOperation stepOf(const QWidget *owner);
    // The scope of a tick of owner's timer: a step of its kept operation, or an operation of owner's own
    // when it keeps none (the tick still reads the line).
    static ReaderOperation tickOf(const QWidget *owner);
    // The program's last operation (the main window closes and cancels what any window armed): it begins
    // also while another window keeps an operation, which nothing will continue; refused while a handler
    // talks to the reader or a close asked inside a wait has not yet run.
    static ReaderOperation beginLast();

    ~ReaderOperation();
    ReaderOperation(const ReaderOperation &) = delete;
    ReaderOperation &operator=(const ReaderOperation &) = delete;

    explicit operator bool() const { return active_; }

    // From inside an operation: it goes on after its handler returns, kept by owner. Refused (false, and
    // nothing changes) while another owner keeps one: then nothing will poll what the caller armed.
    [[nodiscard]] static bool keep(const QWidget *owner);
    // The owner's kept operation is over (nothing happens when the owner keeps none).
    static void finish(const QWidget *owner);
    [[nodiscard]] static bool keptBy(const QWidget *owner);
    // Nothing runs and nothing is kept: a window may start an operation or open another window that can.
    [[nodiscard]] static bool idle();
    // A handler is talking to the reader (the caller runs inside its wait).
    [[nodiscard]] static bool inStep();
    // The link sends a frame only while this holds: inside an operation or a step of one. A request made
    // outside (a handler that began none) never reaches the reader.
    [[nodiscard]] static bool mayTalk();
    // The handler talking to the reader is window's own (a step of its kept operation, or an operation
    // begun for it); a null window is the main window (begin).
    [[nodiscard]] static bool inStepOf(const QWidget *window);

    // A window is closed while its handler talks to the reader: every wait of the link ends at once and no
    // request is sent, so the handler ends at its next step without a message box; once it has unwound,
    // whenEnded runs from the event loop (it cancels what the reader may hold and closes the window).
    static void requestClose(std::function<void()> whenEnded);

    // The windows whose input is held back while a handler talks to the reader, and the controls inside
    // them that take it at once (they stop the operation).
    static void guardInput(QWidget *window);
    static void allowInput(QWidget *control);

private:
    enum class Kind { Operation, Step, Last };
    // Refused without being asked (a step of an owner that keeps nothing).
    ReaderOperation();
    ReaderOperation(Kind kind, const QWidget *window);

    bool active_ = false;
};
