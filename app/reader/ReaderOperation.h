#pragma once
// One reader operation at a time, in every window.
//
// The reader's answers name no request, and the link's waits let the windows handle their events: an
// operation started from inside another one's wait would share its line, its data blocks and its pending
// chip command. So every handler that talks to the reader holds a ReaderOperation while it does, and a
// handler whose operation is refused starts nothing:
//
//     ReaderOperation operation;
//     if (!operation)
//         return;
//
// An operation that goes on after its handler has returned (a chip command waiting for a chip, polled by a
// timer) is kept by its owner (keep) until the owner finishes it; the poll's ticks are steps of it
// (ReaderOperation step(owner)). Nothing else begins while an operation is kept.
//
// While a handler talks to the reader, the user's input to the program's windows (clicks, keys, the
// wheel, the input method, drops, shortcuts) is refused, except for the controls that stop it (the
// progress window, the chip list's "Zastavit"), and the cursor shows that the program is busy; closing a
// window then stops that window's operation at its next step (requestClose).

#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

class ReaderOperation
{
public:
    // Begins an operation; refused (false) while another one runs or is kept.
    ReaderOperation();
    // A step of the operation that owner keeps (a tick of its poll); refused when the owner keeps none or
    // a handler is already talking to the reader.
    explicit ReaderOperation(const void *owner);
    // Begins an operation of a window other than the main window, so that closing that window stops it
    // (and closing another window does not).
    struct For
    {
        const void *window;
    };
    explicit ReaderOperation(For window);
    // The program's last operation (the main window closes and cancels what any window armed): it begins
    // also while another window keeps an operation, which nothing will continue; refused only while a
    // handler talks to the reader.
    struct Last
    {
    };
    explicit ReaderOperation(Last);
    ~ReaderOperation();
    ReaderOperation(const ReaderOperation &) = delete;
    ReaderOperation &operator=(const ReaderOperation &) = delete;

    explicit operator bool() const { return active_; }

    // The scope of a tick of owner's timer: a step of its kept operation, or an operation of its own
    // when the owner keeps none (the tick still reads the line).
    static void beginTick(std::optional<ReaderOperation> &tick, const void *owner);

    // From inside an operation: it goes on after its handler returns, kept by owner. False (and nothing
    // changes) while another owner keeps one.
    static bool keep(const void *owner);
    // The owner's kept operation is over (nothing happens when the owner keeps none).
    static void finish(const void *owner);
    static bool keptBy(const void *owner);
    // Nothing runs and nothing is kept: a window may start an operation or open another window that can.
    static bool idle();
    // A handler is talking to the reader (the caller runs inside its wait).
    static bool inStep();
    // The link sends a frame only while this holds: inside an operation or a step of one. A request made
    // outside (a handler that began none) never reaches the reader.
    static bool mayTalk();
    // The handler talking to the reader is window's own (a step of its kept operation, or an operation
    // begun For it); a null window is the main window.
    static bool inStepOf(const void *window);

    // A window is closed while its handler talks to the reader: every wait of the link ends at once and no
    // request is sent, so the handler ends at its next step without a message box; once it has unwound,
    // whenEnded runs from the event loop (it cancels what the reader may hold and closes the window).
    static void requestClose(std::function<void()> whenEnded);

    // The windows whose input is refused while a handler talks to the reader, and the controls inside
    // them that stay usable (they stop the operation).
    static void guardInput(QWidget *window);
    static void allowInput(QWidget *control);

private:
    // Begins unless busy (something else talks to the reader).
    void begin(bool busy, const void *window);

    bool active_ = false;
};
