#include "ReaderOperation.h"
#include "ReaderOperationChecks.h"

#include "link/hardware.h"
#include "platform/MessageDialogs.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QList>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

// Scopes of handlers talking to the reader (operations and steps), the owner of the kept operation.
int32_t depth = 0;
const void *keptOwner = nullptr;
// The window whose handler talks to the reader, when it is known (null: the main window's).
const void *runningWindow = nullptr;
bool enforced = true;
int32_t insideAnother = 0;
int32_t refused = 0;

bool closeRequested = false;
std::function<void()> afterClose;
platform::MessageBoxHandler boxesBeforeClose;

QList<QPointer<QWidget>> guardedWindows;
QList<QPointer<QWidget>> allowedControls;

// The user's input, as Qt classes it (every event derived from QInputEvent: the mouse, keys, the wheel,
// touch, the tablet, gestures, context menus), and the three kinds of it that Qt delivers as events of
// their own: an input method's commit, drag and drop, and a shortcut (which reaches an action or a
// QShortcut, not a widget). Only the pointer passing over a window goes through: it changes nothing
// but the look.
bool isUserInput(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
        return false;
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Shortcut:
    case QEvent::Gesture:
        return true;
    default:
        return event->isInputEvent();
    }
}

bool isAllowed(const QWidget *widget)
{
    for (const QPointer<QWidget> &control : std::as_const(allowedControls)) {
        if (control && (control == widget || control->isAncestorOf(widget)))
            return true;
    }
    return false;
}

bool isRefused(const QWidget *widget)
{
    return guardedWindows.contains(widget->window()) && !isAllowed(widget);
}

// The widgets an action or a shortcut acts in: an action's shortcut reaches the action, not a widget.
bool reachesARefusedWidget(QObject *watched)
{
    if (auto *action = qobject_cast<QAction *>(watched)) {
        const QList<QObject *> objects = action->associatedObjects();
        return std::any_of(objects.begin(), objects.end(), [](QObject *object) {
            return object->isWidgetType() && isRefused(static_cast<QWidget *>(object));
        });
    }
    if (auto *shortcut = qobject_cast<QShortcut *>(watched)) {
        auto *parent = qobject_cast<QWidget *>(shortcut->parent());
        return parent && isRefused(parent);
    }
    return false;
}

// Refuses the user's input to the guarded windows while a handler talks to the reader: the link's waits
// process events, and a click would otherwise run a second operation (or open a modal window) inside the
// first one's wait.
class InputGuard : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!enforced || depth == 0 || !isUserInput(event))
            return false;
        if (!watched->isWidgetType())
            return reachesARefusedWidget(watched);
        return isRefused(static_cast<QWidget *>(watched));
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
    // The close runs once the operation has unwound, from the event loop, not from the scope that ends
    // here; until then nothing else begins.
    QTimer::singleShot(0, qApp, [] {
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
    });
}

// While a handler talks to the reader the windows refuse the user's input: the cursor says so.
void showBusy(bool busy)
{
    if (!qApp)
        return;
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

} // namespace

ReaderOperation::ReaderOperation()
{
    begin(depth > 0 || keptOwner || closeRequested, nullptr);
}

ReaderOperation::ReaderOperation(const void *owner)
{
    if (owner && keptOwner == owner)
        begin(depth > 0 || closeRequested, owner);
}

ReaderOperation::ReaderOperation(For window)
{
    begin(depth > 0 || keptOwner || closeRequested, window.window);
}

ReaderOperation::ReaderOperation(Last)
{
    begin(depth > 0 || closeRequested, nullptr);
}

void ReaderOperation::begin(bool busy, const void *window)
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
    if (depth++ == 0) {
        runningWindow = window;
        showBusy(true);
    }
}

ReaderOperation::~ReaderOperation()
{
    if (!active_)
        return;
    if (--depth == 0) {
        runningWindow = nullptr;
        showBusy(false);
    }
    endOfOperation();
}

void ReaderOperation::beginTick(std::optional<ReaderOperation> &tick, const void *owner)
{
    if (keptBy(owner))
        tick.emplace(owner);
    else
        tick.emplace(For{owner});
}

bool ReaderOperation::keep(const void *owner)
{
    // One window keeps an operation at a time; another window's keep leaves it as it is.
    if (keptOwner && keptOwner != owner)
        return false;
    keptOwner = owner;
    return true;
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

bool ReaderOperation::mayTalk()
{
    return depth > 0 || !enforced;
}

bool ReaderOperation::inStepOf(const void *window)
{
    return inStep() && runningWindow == window;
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

namespace readeroperation_checks {

int32_t ranInsideAnother()
{
    return insideAnother;
}

int32_t refusedCount()
{
    return refused;
}

void resetCounts()
{
    insideAnother = 0;
    refused = 0;
}

void setEnforced(bool on)
{
    enforced = on;
}

} // namespace readeroperation_checks
