/*
 * Supplies Qt accessibility descriptions for the program's gauges, lamps, meters and two kinds of
 * switch, so that assistive tools read them as progress bars, indicators, dials and check boxes.
 * One factory maps a widget to a wrapper interface that reads the control's live properties on
 * every query and keeps no state of its own. The factory is registered once, both when this code
 * is loaded and on any call to install. valueChanged and checkedChanged post the matching
 * accessibility events for a control, and do nothing while no assistive tool is active.
 */
#include "controls/AccessibleDisplays.h"

#include "controls/Gauges.h"
#include "controls/Meters.h"
#include "controls/Switches.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

namespace {

// The accessible name, or else the caption the control shows.
QString nameOr(const QWidget *widget, const QString &caption)
{
    return widget->accessibleName().isEmpty() ? caption : widget->accessibleName();
}

// A gauge: a read-only progress bar from MinValue to MaxValue.
class AccessibleGauge : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit AccessibleGauge(TCustomGauge *gauge)
        : QAccessibleWidget(gauge, QAccessible::ProgressBar)
    {}

    TCustomGauge *gauge() const { return static_cast<TCustomGauge *>(object()); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value) {
            // The span is taken in 64 bits so that the difference of two int bounds cannot
            // overflow, and a zero span gives empty text instead of dividing by zero.
            const int64_t span = int64_t(gauge()->MaxValue()) - gauge()->MinValue();
            if (span == 0)
                return QString();
            // Integer percentage, truncated toward zero: min 0, max 200, progress 50 gives 25%; an
            // inverted range of min 100, max 0 with progress 25 gives (25 − 100) × 100 / −100 =
            // 75%.
            return QString::number((int64_t(gauge()->Progress()) - gauge()->MinValue()) * 100 / span) +
                   QLatin1Char('%');
        }
        return QAccessibleWidget::text(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }

    QVariant currentValue() const override { return gauge()->Progress(); }
    // Writes from a tool are ignored, which matches the read-only state above.
    void setCurrentValue(const QVariant &) override {}
    // Maximum and minimum are swapped when the range is inverted, so min 100, max 0 is reported as
    // 0 to 100.
    QVariant maximumValue() const override { return std::max(gauge()->MaxValue(), gauge()->MinValue()); }
    QVariant minimumValue() const override { return std::min(gauge()->MaxValue(), gauge()->MinValue()); }
    QVariant minimumStepSize() const override { return 0; }
};

// A lamp: an indicator, checked while lit.
class AccessibleLamp : public QAccessibleWidget
{
public:
    explicit AccessibleLamp(TLED *lamp)
        : QAccessibleWidget(lamp, QAccessible::Indicator)
    {}

    TLED *lamp() const { return static_cast<TLED *>(object()); }

    QString text(QAccessible::Text type) const override
    {
        // Only a TLEDLabel has a caption to fall back on; any other lamp keeps the name the base
        // class gives.
        if (type == QAccessible::Name)
            if (const auto *label = qobject_cast<const TLEDLabel *>(lamp()))
                return nameOr(label, label->Caption());
        return QAccessibleWidget::text(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        // Lit is read on every query, so the checked state always matches the lamp at that moment.
        state.checked = lamp()->Lit();
        state.readOnly = true;
        return state;
    }
};

// The meter: a read-only dial from Min to Max pointing at Position.
class AccessibleMeter : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit AccessibleMeter(TAnalogMeter *meter)
        : QAccessibleWidget(meter, QAccessible::Dial)
    {}

    TAnalogMeter *meter() const { return static_cast<TAnalogMeter *>(object()); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The bevels are the meter's drawing, not parts of their own.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Name)
            return nameOr(meter(), meter()->Caption());
        if (type == QAccessible::Value)
            return meters::scaleNumber(meter()->Position(), meter()->Digits(), meter()->locale());
        return QAccessibleWidget::text(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }

    QVariant currentValue() const override { return meter()->Position(); }
    void setCurrentValue(const QVariant &) override {}
    QVariant maximumValue() const override { return meter()->Max(); }
    QVariant minimumValue() const override { return meter()->Min(); }
    QVariant minimumStepSize() const override { return 0.0; }
};

} // namespace

namespace accessibledisplays {

// What Space does to a switch, for its toggle action.
struct SwitchActions
{
    // The overload is chosen at compile time by the switch type of AccessibleSwitch; a TAniSwitch
    // is pressed and then given a repaint with update.
    static void toggle(TImageSwitch *control) { control->toggleByUser(); }
    static void toggle(TAniSwitch *control)
    {
        control->press();
        control->update();
    }
};

} // namespace accessibledisplays

namespace {

// A switch: a check box, checked in the state True, toggled by its action as by Space.
template <typename Switch> class AccessibleSwitch : public QAccessibleWidget
{
public:
    explicit AccessibleSwitch(Switch *control)
        : QAccessibleWidget(control, QAccessible::CheckBox)
    {}

    Switch *control() const { return static_cast<Switch *>(object()); }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        // SwitchState is read on every query; the checked state is true exactly in the state True.
        state.checked = control()->SwitchState();
        return state;
    }

    // As a check box: toggled while enabled (a press toggles too).
    QStringList actionNames() const override
    {
        QStringList names;
        // The toggle action is listed only while the switch is enabled, ahead of the base class's
        // actions.
        if (control()->isEnabled())
            names << toggleAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        // Both toggle and press flip the switch; on a disabled switch either one is swallowed here
        // and never reaches the base class.
        if (actionName == toggleAction() || actionName == pressAction()) {
            if (control()->isEnabled())
                accessibledisplays::SwitchActions::toggle(control());
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }
};

QAccessibleInterface *displayFactory(const QString &, QObject *object)
{
    // Returning null for non-widgets and for any widget not matched below leaves those objects to
    // Qt's own descriptions.
    if (!object || !object->isWidgetType())
        return nullptr;
    // The factory is asked for each class of the object, most derived first; the most derived class
    // decides, so that a subclass of a control elsewhere keeps its own description.
    if (auto *gauge = qobject_cast<TCustomGauge *>(object))
        return new AccessibleGauge(gauge);
    if (auto *lamp = qobject_cast<TLED *>(object))
        return new AccessibleLamp(lamp);
    if (auto *meter = qobject_cast<TAnalogMeter *>(object))
        return new AccessibleMeter(meter);
    if (auto *imageSwitch = qobject_cast<TImageSwitch *>(object))
        return new AccessibleSwitch<TImageSwitch>(imageSwitch);
    if (auto *aniSwitch = qobject_cast<TAniSwitch *>(object))
        return new AccessibleSwitch<TAniSwitch>(aniSwitch);
    return nullptr;
}

} // namespace

namespace accessibledisplays {

void install()
{
    // A function-local static is initialised once, so the load-time call and any later calls of
    // install register the factory only once.
    static const bool installed = [] {
        QAccessible::installFactory(displayFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void valueChanged(QObject *control, const QVariant &value)
{
    // Qt passes events on only while an assistive tool listens; none is made before.
    if (!QAccessible::isActive())
        return;
    QAccessibleValueChangeEvent event(control, value);
    QAccessible::updateAccessibility(&event);
}

void checkedChanged(QObject *control)
{
    if (!QAccessible::isActive())
        return;
    // A state-change event carries which flags changed, not their new values; the tool reads the
    // new checked value back through state().
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(control, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace accessibledisplays

namespace {
void installWhenLoaded()
{
    accessibledisplays::install();
}
} // namespace
// Registers the factory as soon as this code is loaded, with no explicit call of install needed.
Q_CONSTRUCTOR_FUNCTION(installWhenLoaded)
