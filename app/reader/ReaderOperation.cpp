#include "app/reader/ReaderOperation.h"
#include "app/reader/ReaderOperationRules.h"

#include "link/hardware.h"
#include "platform/MessageDialogs.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <memory>

namespace {

// The user's input held back while a handler talks to the reader, in the order it came: events that came
// to a window as the window system delivers them (replayed to that window, so that focus, grabs and double
// clicks work as they do for the real ones), and an input method's text (replayed to whatever has the
// focus then, as the input method would send it).
struct HeldInput
{
    QPointer<QObject> window;
    std::unique_ptr<QEvent> event;
    bool toFocus = false;
};

// One operation at a time: nothing begins inside another, input waits for the step's end.
class OneAtATime final : public ReaderOperationRules
{
public:
    bool beginsInsideAnother() const override { return false; }
    bool holdsDuringAStep() const override { return true; }
    void askedInsideAnother(bool) override {}
};

// Everything the guard knows.
struct GuardState
{
    // Scopes of handlers talking to the reader (operations and steps), and how many operations began.
    int32_t depth = 0;
    uint64_t begun = 0;
    // The window that keeps an operation going after its handler, and the window whose handler talks to
    // the reader now (null: the main window's).
    const QWidget *keptOwner = nullptr;
    const QWidget *runningWindow = nullptr;

    // A close asked inside a wait: run from the event loop once the handler has unwound.
    bool closeRequested = false;
    std::function<void()> afterClose;
    platform::MessageBoxHandler boxesBeforeClose;

    // The windows whose input is held, and the controls inside them that take it at once.
    QList<QPointer<QWidget>> guardedWindows;
    QList<QPointer<QWidget>> allowedControls;

    // The held input, whether its replay is posted, the event being replayed now, and the stop control
    // that took a mouse press while input was held (the rest of that click goes to it as well).
    std::deque<HeldInput> held;
    bool replayPosted = false;
    const QEvent *replaying = nullptr;
    QPointer<QWidget> pressedStopControl;

    // The event filter that holds the input (it also runs the replay).
    QPointer<QObject> filter;

    OneAtATime programsRules;
    ReaderOperationRules *rules = &programsRules;
};

GuardState &guard()
{
    static GuardState state;
    return state;
}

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
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::Shortcut:
    case QEvent::Gesture:
        return true;
    default:
        return event->isInputEvent();
    }
}

bool isKey(const QEvent *event)
{
    return event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
           event->type() == QEvent::ShortcutOverride;
}

bool isDrag(const QEvent *event)
{
    return event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
           event->type() == QEvent::DragLeave || event->type() == QEvent::Drop;
}

bool isAllowed(const QWidget *widget)
{
    for (const QPointer<QWidget> &control : std::as_const(guard().allowedControls)) {
        if (control && (control == widget || control->isAncestorOf(widget)))
            return true;
    }
    return false;
}

bool isRefused(const QWidget *widget)
{
    return guard().guardedWindows.contains(widget->window()) && !isAllowed(widget);
}

// The guarded window whose window-system window this is.
QWidget *guardedWindowOf(const QObject *window)
{
    for (const QPointer<QWidget> &guarded : std::as_const(guard().guardedWindows)) {
        if (guarded && guarded->windowHandle() == window)
            return guarded;
    }
    return nullptr;
}

// Input waits while a handler talks to the reader, and later input waits behind it.
bool holding()
{
    return guard().depth > 0 || !guard().held.empty();
}

// The widget that an event coming to window reaches, as the window hands it on: an open popup takes
// everything, a grab takes what it grabs, keys go to the focus, the pointer's events to the widget under
// it (or, during a click that a stop control took, to that control).
QWidget *targetOf(QWidget *window, const QEvent *event)
{
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup;
    if (isKey(event)) {
        if (QWidget *grabber = QWidget::keyboardGrabber())
            return grabber;
        return window->focusWidget() ? window->focusWidget() : window;
    }
    QPoint at;
    if (event->isSinglePointEvent()) {
        const auto *pointer = static_cast<const QSinglePointEvent *>(event);
        if (dynamic_cast<const QMouseEvent *>(event)) {
            if (QWidget *grabber = QWidget::mouseGrabber())
                return grabber;
            const bool firstPress =
                event->type() == QEvent::MouseButtonPress && pointer->buttons() == pointer->button();
            if (guard().pressedStopControl && !firstPress &&
                (pointer->buttons() != Qt::NoButton || event->type() == QEvent::MouseButtonRelease))
                return guard().pressedStopControl;
        }
        at = pointer->position().toPoint();
    } else if (event->type() == QEvent::ContextMenu) {
        const auto *menu = static_cast<const QContextMenuEvent *>(event);
        if (menu->reason() == QContextMenuEvent::Keyboard)
            return window->focusWidget() ? window->focusWidget() : window;
        at = menu->pos();
    } else {
        return window;
    }
    QWidget *child = window->childAt(at);
    return child ? child : window;
}

// A mouse press that a stop control took while input was held: the rest of the click is its.
void notePassedPointer(QWidget *target, const QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && isAllowed(target))
        guard().pressedStopControl = target;
    else if (event->type() == QEvent::MouseButtonRelease &&
             static_cast<const QMouseEvent *>(event)->buttons() == Qt::NoButton)
        guard().pressedStopControl = nullptr;
}

void replayHeldInput();

void postReplay()
{
    GuardState &state = guard();
    if (state.replayPosted || !state.filter)
        return;
    state.replayPosted = true;
    QMetaObject::invokeMethod(state.filter.data(), &replayHeldInput, Qt::QueuedConnection);
}

void hold(QObject *window, const QEvent *event, bool toFocus)
{
    GuardState &state = guard();
    // A pointer that only moves: where it went last is what counts.
    if (event->type() == QEvent::MouseMove && !state.held.empty()) {
        HeldInput &last = state.held.back();
        if (last.event->type() == QEvent::MouseMove && last.window == window &&
            static_cast<const QMouseEvent *>(last.event.get())->buttons() ==
                static_cast<const QMouseEvent *>(event)->buttons()) {
            last.event.reset(event->clone());
            return;
        }
    }
    if (state.held.size() >= ReaderOperation::HeldInputMost)
        return;
    state.held.push_back({window, std::unique_ptr<QEvent>(event->clone()), toFocus});
    if (state.depth == 0)
        postReplay();
}

// Delivers a held event as Qt delivers the real one: to its window (which finds the widget, the focus,
// the grab, and drops what a disabled or blocked widget would not take), or an input method's text to the
// focus. The pointer's events go as the window system's own do, so that a click gives the focus; keys go
// as recorded keys are played back, so that the shortcuts see them first.
void deliver(HeldInput &input)
{
    QObject *receiver = nullptr;
    if (input.toFocus) {
        auto *focus = qobject_cast<QWidget *>(QGuiApplication::focusObject());
        if (!focus || !focus->isEnabled() || !focus->testAttribute(Qt::WA_InputMethodEnabled))
            return;
        receiver = focus;
    } else {
        // A window closed meanwhile takes nothing.
        const QWidget *window = input.window ? guardedWindowOf(input.window) : nullptr;
        if (!window || !window->isVisible())
            return;
        receiver = input.window;
    }
    GuardState &state = guard();
    const QEvent *before = state.replaying;
    QEvent *event = input.event.get();
    state.replaying = event;
    if (input.toFocus || isKey(event))
        QCoreApplication::sendEvent(receiver, event);
    else
        QCoreApplication::instance()->notify(receiver, event);
    state.replaying = before;
}

// From the event loop, once no handler talks to the reader: the held input in its order. An event that
// begins an operation ends the pass; what came after it is delivered once that operation's step has ended.
void replayHeldInput()
{
    GuardState &state = guard();
    state.replayPosted = false;
    const uint64_t begunBefore = state.begun;
    while (!state.held.empty() && state.depth == 0 && !state.closeRequested) {
        HeldInput input = std::move(state.held.front());
        state.held.pop_front();
        deliver(input);
        if (state.begun != begunBefore) {
            if (state.depth == 0 && !state.closeRequested && !state.held.empty())
                postReplay();
            return;
        }
    }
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

// A press that goes through at once while earlier input is held (on a stop control) takes no focus: the
// held keys go where they were typed. The press is delivered here, with the focus left as it is.
bool deliverWithoutTakingTheFocus(QWidget *target, QObject *window, QEvent *event)
{
    if ((event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) ||
        guard().held.empty() || !guard().guardedWindows.contains(target->window()))
        return false;
    QList<std::pair<QPointer<QWidget>, Qt::FocusPolicy>> policies;
    for (QWidget *widget = target; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        policies.append({widget, widget->focusPolicy()});
        widget->setFocusPolicy(Qt::NoFocus);
    }
    GuardState &state = guard();
    const QEvent *before = state.replaying;
    state.replaying = event;
    QCoreApplication::instance()->notify(window, event);
    state.replaying = before;
    for (const auto &[widget, policy] : std::as_const(policies)) {
        if (widget)
            widget->setFocusPolicy(policy);
    }
    return true;
}

// Input that comes to a guarded window while input is held: held, unless its widget takes it at once (a
// stop control, an open popup) or Qt would drop it anyway (a disabled widget). A key is held as a key: no
// shortcut takes it meanwhile. A drag goes on to the widgets, which refuse it inside a step: its source
// waits for the answer.
bool filterWindowInput(QWidget *window, QObject *watched, QEvent *event)
{
    if (isDrag(event) || !guard().rules->holdsDuringAStep() || !holding())
        return false;
    QWidget *target = targetOf(window, event);
    if (!target->isEnabled() || !isRefused(target)) {
        notePassedPointer(target, event);
        return deliverWithoutTakingTheFocus(target, watched, event);
    }
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    hold(watched, event, false);
    return true;
}

// Input that reaches a widget of a guarded window without its window: an input method's text for the
// focus is held with the rest; anything else (a drop, a shortcut, an event sent to the widget itself) is
// refused while a handler talks to the reader. What a window hands on after the guard let it through
// passes.
bool filterWidgetInput(QObject *watched, QEvent *event)
{
    GuardState &state = guard();
    if (!state.rules->holdsDuringAStep())
        return false;
    if (!watched->isWidgetType())
        return state.depth > 0 && reachesARefusedWidget(watched);
    auto *widget = static_cast<QWidget *>(watched);
    if (!isRefused(widget))
        return false;
    if (event->type() == QEvent::InputMethod && holding() && watched == QGuiApplication::focusObject()) {
        hold(nullptr, event, true);
        return true;
    }
    return state.depth > 0;
}

// Holds the user's input to the guarded windows while a handler talks to the reader: the link's waits
// process events, and a click would otherwise run a second operation (or open a modal window) inside the
// first one's wait.
class InputGuard : public QObject
{
public:
    ~InputGuard() override
    {
        guard().held.clear();
        guard().replayPosted = false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!isUserInput(event) || event == guard().replaying)
            return false;
        if (watched->isWindowType()) {
            QWidget *window = guardedWindowOf(watched);
            return window && filterWindowInput(window, watched, event);
        }
        return filterWidgetInput(watched, event);
    }
};

void installInputGuard()
{
    GuardState &state = guard();
    if (state.filter || !qApp)
        return;
    auto *filter = new InputGuard;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
    state.filter = filter;
}

void endOfOperation()
{
    GuardState &state = guard();
    if (state.depth != 0)
        return;
    if (!state.closeRequested) {
        if (!state.held.empty())
            postReplay();
        return;
    }
    // The close runs once the operation has unwound, from the event loop, not from the scope that ends
    // here; until then nothing else begins, and the held input waits.
    QTimer::singleShot(0, qApp, [] {
        GuardState &state = guard();
        if (state.depth != 0 || !state.closeRequested)
            return;
        state.closeRequested = false;
        setLinkStopped(false);
        platform::setMessageBoxHandler(state.boxesBeforeClose);
        state.boxesBeforeClose = {};
        std::function<void()> then = std::move(state.afterClose);
        state.afterClose = {};
        if (then)
            then();
        if (state.depth == 0 && !state.closeRequested && !state.held.empty())
            postReplay();
    });
}

// While a handler talks to the reader the windows hold the user's input: the cursor says so.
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

ReaderOperation::ReaderOperation() = default;

ReaderOperation::ReaderOperation(Kind kind, const QWidget *window)
{
    GuardState &state = guard();
    // While something else talks to the reader (or keeps an operation, for all but a step of it and the
    // program's last) the operation is refused.
    const bool busy = state.depth > 0 || state.closeRequested || (kind == Kind::Operation && state.keptOwner);
    if (busy) {
        const bool refused = !state.rules->beginsInsideAnother();
        state.rules->askedInsideAnother(refused);
        if (refused)
            return;
    }
    active_ = true;
    ++state.begun;
    if (state.depth++ == 0) {
        state.runningWindow = window;
        showBusy(true);
    }
}

ReaderOperation::~ReaderOperation()
{
    if (!active_)
        return;
    GuardState &state = guard();
    if (--state.depth == 0) {
        state.runningWindow = nullptr;
        showBusy(false);
    }
    endOfOperation();
}

ReaderOperation ReaderOperation::begin()
{
    return ReaderOperation(Kind::Operation, nullptr);
}

ReaderOperation ReaderOperation::beginFor(const QWidget *window)
{
    return ReaderOperation(Kind::Operation, window);
}

ReaderOperation ReaderOperation::stepOf(const QWidget *owner)
{
    if (!keptBy(owner))
        return ReaderOperation();
    return ReaderOperation(Kind::Step, owner);
}

ReaderOperation ReaderOperation::tickOf(const QWidget *owner)
{
    if (keptBy(owner))
        return ReaderOperation(Kind::Step, owner);
    return ReaderOperation(Kind::Operation, owner);
}

ReaderOperation ReaderOperation::beginLast()
{
    return ReaderOperation(Kind::Last, nullptr);
}

bool ReaderOperation::keep(const QWidget *owner)
{
    GuardState &state = guard();
    // Only from inside an operation, and one window keeps an operation at a time: another window's keep
    // leaves it as it is.
    if (!owner || state.depth == 0 || (state.keptOwner && state.keptOwner != owner))
        return false;
    state.keptOwner = owner;
    return true;
}

void ReaderOperation::finish(const QWidget *owner)
{
    GuardState &state = guard();
    if (state.keptOwner == owner)
        state.keptOwner = nullptr;
}

bool ReaderOperation::keptBy(const QWidget *owner)
{
    return owner && guard().keptOwner == owner;
}

bool ReaderOperation::idle()
{
    const GuardState &state = guard();
    return (state.depth == 0 && !state.keptOwner) || state.rules->beginsInsideAnother();
}

bool ReaderOperation::inStep()
{
    const GuardState &state = guard();
    return state.depth > 0 && state.rules->holdsDuringAStep();
}

bool ReaderOperation::mayTalk()
{
    const GuardState &state = guard();
    return state.depth > 0 || state.rules->beginsInsideAnother();
}

bool ReaderOperation::inStepOf(const QWidget *window)
{
    return inStep() && guard().runningWindow == window;
}

void ReaderOperation::requestClose(std::function<void()> whenEnded)
{
    GuardState &state = guard();
    if (state.closeRequested) {
        // A second window closes meanwhile: both are closed, in the order asked.
        state.afterClose = [first = std::move(state.afterClose), second = std::move(whenEnded)] {
            if (first)
                first();
            if (second)
                second();
        };
        return;
    }
    state.closeRequested = true;
    state.afterClose = std::move(whenEnded);
    state.boxesBeforeClose = platform::setMessageBoxHandler(platform::answerUnseen);
    setLinkStopped(true);
}

void ReaderOperation::guardInput(QWidget *window)
{
    installInputGuard();
    GuardState &state = guard();
    if (window && !state.guardedWindows.contains(window))
        state.guardedWindows.append(window);
    state.guardedWindows.removeAll(QPointer<QWidget>());
}

void ReaderOperation::allowInput(QWidget *control)
{
    GuardState &state = guard();
    if (control && !state.allowedControls.contains(control))
        state.allowedControls.append(control);
    state.allowedControls.removeAll(QPointer<QWidget>());
}

namespace readeroperation_rules {

void replace(ReaderOperationRules *rules)
{
    GuardState &state = guard();
    state.rules = rules ? rules : &state.programsRules;
}

} // namespace readeroperation_rules
