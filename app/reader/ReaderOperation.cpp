#include "ReaderOperation.h"

#include "link/hardware.h"
#include "platform/MessageDialogs.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QWidget>

namespace {

// Scopes of handlers talking to the reader (operations and steps), the owner of the kept operation.
int32_t depth = 0;
const void *keptOwner = nullptr;
bool enforced = true;
int32_t insideAnother = 0;
int32_t refused = 0;

bool closeRequested = false;
std::function<void()> afterClose;
platform::MessageBoxHandler boxesBeforeClose;

QList<QPointer<QWidget>> guardedWindows;
QList<QPointer<QWidget>> allowedControls;

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

// Refuses the user's input to the guarded windows while a handler talks to the reader: the link's waits
// process events, and a click would otherwise run a second operation (or open a modal window) inside the
// first one's wait.
class InputGuard : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!enforced || depth == 0 || !isUserInput(event->type()) || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (!guardedWindows.contains(widget->window()))
            return false;
        for (const QPointer<QWidget> &control : std::as_const(allowedControls)) {
            if (control && (control == widget || control->isAncestorOf(widget)))
                return false;
        }
        return true;
    }
};

void installInputGuard()
{
    static InputGuard *guard = nullptr;
    if (guard || !qApp)
        return;
    guard = new InputGuard;
    guard->setParent(qApp);
    qApp->installEventFilter(guard);
}

// Said by a box while the program closes a window: the box is not shown; a question is answered No.
platform::ModalResult quietAnswer(const platform::MessageBoxRequest &request)
{
    return (request.buttons & platform::mbNo) ? platform::ModalResult::No : platform::ModalResult::None;
}

void endOfOperation()
{
    if (depth != 0 || !closeRequested)
        return;
    closeRequested = false;
    setLinkStopped(false);
    platform::setMessageBoxHandler(boxesBeforeClose);
    boxesBeforeClose = {};
    std::function<void()> then = std::move(afterClose);
    afterClose = {};
    if (then)
        then();
}

} // namespace

ReaderOperation::ReaderOperation()
{
    begin(depth > 0 || keptOwner || closeRequested);
}

ReaderOperation::ReaderOperation(const void *owner)
{
    if (owner && keptOwner == owner)
        begin(depth > 0 || closeRequested);
}

void ReaderOperation::begin(bool busy)
{
    // While something else talks to the reader the operation is refused (or, with the guard off, counted).
    if (busy) {
        if (enforced) {
            ++refused;
            return;
        }
        ++insideAnother;
    }
    active_ = true;
    ++depth;
}

ReaderOperation::~ReaderOperation()
{
    if (!active_)
        return;
    --depth;
    endOfOperation();
}

void ReaderOperation::beginTick(std::optional<ReaderOperation> &tick, const void *owner)
{
    if (keptBy(owner))
        tick.emplace(owner);
    else
        tick.emplace();
}

void ReaderOperation::keep(const void *owner)
{
    keptOwner = owner;
}

void ReaderOperation::finish(const void *owner)
{
    if (keptOwner == owner)
        keptOwner = nullptr;
}

bool ReaderOperation::keptBy(const void *owner)
{
    return owner && keptOwner == owner;
}

bool ReaderOperation::idle()
{
    return (depth == 0 && !keptOwner) || !enforced;
}

bool ReaderOperation::inStep()
{
    // With the guard off, closing and stopping act at once, as they would without it.
    return enforced && depth > 0;
}

void ReaderOperation::requestClose(std::function<void()> whenEnded)
{
    if (closeRequested) {
        // A second window closes meanwhile: both are closed, in the order asked.
        afterClose = [first = std::move(afterClose), second = std::move(whenEnded)] {
            if (first)
                first();
            if (second)
                second();
        };
        return;
    }
    closeRequested = true;
    afterClose = std::move(whenEnded);
    boxesBeforeClose = platform::setMessageBoxHandler(quietAnswer);
    setLinkStopped(true);
}

void ReaderOperation::guardInput(QWidget *window)
{
    installInputGuard();
    if (window && !guardedWindows.contains(window))
        guardedWindows.append(window);
    guardedWindows.removeAll(QPointer<QWidget>());
}

void ReaderOperation::allowInput(QWidget *control)
{
    if (control && !allowedControls.contains(control))
        allowedControls.append(control);
    allowedControls.removeAll(QPointer<QWidget>());
}

int32_t ReaderOperation::ranInsideAnother()
{
    return insideAnother;
}

int32_t ReaderOperation::refusedCount()
{
    return refused;
}

void ReaderOperation::resetCounts()
{
    insideAnother = 0;
    refused = 0;
}

void ReaderOperation::setEnforced(bool on)
{
    enforced = on;
}
