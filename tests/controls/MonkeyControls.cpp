// The monkey's entries for the gauges, lamps, range edits, labelled inputs, the meter and the switches.

#include "Monkey.h"

#include "controls/Edits.h"
#include "controls/Gauges.h"
#include "controls/Meters.h"
#include "controls/Switches.h"

#include <cmath>
#include <limits>

namespace {

// The top of the bounds for properties held as 32-bit integers, as a double so it fits the double
// fields of MonkeyBound; every int32_t value is exact in a double.
constexpr double IntMax = std::numeric_limits<int32_t>::max();
// The largest widget width or height as a double, the upper bound of every size-like property
// below (widths, heights, bevels, spacings).
constexpr double Extent = MonkeyMaxExtent;

// The factory an entry's create field holds: each call makes a new control of the class under the
// given parent, so every run of the monkey starts from a freshly made control.
template <typename Control> std::function<QWidget *(QWidget *)> make()
{
    return [](QWidget *parent) { return new Control(parent); };
}

// IsOK only for a number within MinRange..MaxRange.
template <typename Edit> QString editInRange(QWidget *control)
{
    // Only the range edit entries and, through inputInStep, the labelled inputs list this check,
    // so the cast finds the class it names.
    const Edit *edit = monkeyAs<Edit>(control);
    const auto value = edit->Value();
    // A value outside the range fails only while IsOK is true; with IsOK false any value passes.
    // The numbers are printed with 17 significant digits so the failing double reads back exactly.
    if (edit->IsOK() && (value < edit->MinRange() || value > edit->MaxRange()))
        return QStringLiteral("IsOK with the value %1 outside %2..%3")
            .arg(double(value), 0, 'g', 17)
            .arg(double(edit->MinRange()), 0, 'g', 17)
            .arg(double(edit->MaxRange()), 0, 'g', 17);
    return QString();
}

// A real range bound is a number (an infinity leaves that side open).
QString floatRangeIsNumber(QWidget *control)
{
    // This check is listed by the TFloatRangeEdit and TFloatRangeInput entries only: when the cast
    // fails the control is the input, and its range is read from its embedded edit.
    const TFloatRangeEdit *edit = monkeyAs<TFloatRangeEdit>(control);
    if (!edit)
        edit = monkeyAs<TFloatRangeInput>(control)->EmbeddedEdit();
    // Only NaN fails here; an infinite bound passes.
    if (std::isnan(edit->MinRange()) || std::isnan(edit->MaxRange()))
        return QStringLiteral("a range bound is NaN");
    return QString();
}

// The labelled input shows its edit: the container reads what the edit holds, and gives it its focus.
template <typename Input> QString inputInStep(QWidget *control)
{
    const Input *input = monkeyAs<Input>(control);
    const auto *edit = input->EmbeddedEdit();
    const auto value = input->Value();
    const auto editValue = edit->Value();
    // NaN never compares equal to itself, so two NaN values count as the same; without this an
    // input and edit that both hold NaN would be reported as differing.
    const bool sameValue = value == editValue || (std::isnan(double(value)) && std::isnan(double(editValue)));
    if (input->Text() != edit->text() || input->IsOK() != edit->IsOK() || !sameValue)
        return QStringLiteral("the input and its edit differ");
    // The container must keep passing its focus to the same edit it reports as EmbeddedEdit, after
    // any step.
    if (control->focusProxy() != edit)
        return QStringLiteral("the input no longer passes its focus to the edit");
    // Once both views agree, the input's own Value, IsOK and range are checked as for an edit.
    return editInRange<Input>(control);
}

// The data the navigation keys and painting must leave unchanged. A QLineEdit gives its text; any
// other control gives its Text property, read through the meta-object system.
QVariant editData(QWidget *control)
{
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text();
    return control->property("Text");
}

// Min <= Position <= Max, all of them numbers.
QString meterInRange(QWidget *control)
{
    const TAnalogMeter *meter = monkeyAs<TAnalogMeter>(control);
    const double min = meter->Min(), max = meter->Max(), position = meter->Position();
    // isfinite rules out NaN and both infinities before the order is checked; for example Min 0,
    // Max 50 and Position 60 fail, as does Position equal to an infinite Max.
    if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(position) || min > position || position > max)
        return QStringLiteral("Min %1, Position %2, Max %3")
            .arg(min, 0, 'g', 17)
            .arg(position, 0, 'g', 17)
            .arg(max, 0, 'g', 17);
    return QString();
}

// The face keeps its bevels: the control is never smaller than they need.
QString meterHoldsItsBevels(QWidget *control)
{
    const TAnalogMeter *meter = monkeyAs<TAnalogMeter>(control);
    // Computed in 64 bits, so doubling a BevelWidth near the top of the int range cannot overflow.
    // With BevelWidth 10 the meter must be at least 40 x 35.
    const int64_t bevels = 2 * int64_t(meter->BevelWidth());
    if (control->width() < bevels + 20 || control->height() < bevels + 15)
        return QStringLiteral("a %1 x %2 meter with BevelWidth %3")
            .arg(control->width())
            .arg(control->height())
            .arg(meter->BevelWidth());
    return QString();
}

// The image switch is never smaller than 5 x 5.
QString imageSwitchAtLeastFive(QWidget *control)
{
    if (control->width() < 5 || control->height() < 5)
        return QStringLiteral("an image switch of %1 x %2").arg(control->width()).arg(control->height());
    return QString();
}

// The animation position stays within -N..N, and at rest it is the rest position of the state.
QString switchPositionInRange(QWidget *control)
{
    const TAniSwitch *aniSwitch = monkeyAs<TAniSwitch>(control);
    // n is at least 1, so a HalfSteps of 0 still allows the positions -1..1.
    const int32_t n = std::max(aniSwitch->HalfSteps(), 1);
    const int32_t position = aniSwitch->Position();
    // HalfSteps itself must also stay within 0..5.
    if (aniSwitch->HalfSteps() < 0 || aniSwitch->HalfSteps() > 5 || position < -n || position > n)
        return QStringLiteral("position %1 with N = %2").arg(position).arg(aniSwitch->HalfSteps());
    // At rest a true SwitchState sits at -n and a false one at n: with HalfSteps 3, SwitchState
    // true and no animation running, the position must be -3.
    if (!aniSwitch->Animating() && position != (aniSwitch->SwitchState() ? -n : n))
        return QStringLiteral("at rest at position %1 in the state %2").arg(position).arg(aniSwitch->SwitchState());
    return QString();
}

// The meter's bounds; Min, Max and Position may take any finite double.
const std::vector<MonkeyBound> MeterBounds = {
    {"BevelWidth", 0, Extent},
    {"NumDistance", -Extent, Extent},
    {"Ticks", 2, 10000},
    {"BigTicksDiv", 1, IntMax},
    {"TickHeight", 0, Extent},
    {"BigTickHeight", 0, Extent},
    {"NeedleWidth", 0, Extent},
    {"Angle", 1, 360},
    {"Precision", 0, IntMax},
    {"Digits", 0, 15},
    {"Percent1", 0, 100},
    {"Percent2", 0, 100},
    {"Min", -std::numeric_limits<double>::max(), std::numeric_limits<double>::max()},
    {"Max", -std::numeric_limits<double>::max(), std::numeric_limits<double>::max()},
    {"Position", -std::numeric_limits<double>::max(), std::numeric_limits<double>::max()},
};

// The bounds both animated switches share; each entry adds its own size properties to them through
// with.
const std::vector<MonkeyBound> AniSwitchBounds = {{"Steps", 1, 10}, {"Interval", 1, 4294967295.0}};

// The first list is taken by value, so appending to it leaves the shared constants unchanged.
std::vector<MonkeyBound> with(std::vector<MonkeyBound> bounds, const std::vector<MonkeyBound> &more)
{
    bounds.insert(bounds.end(), more.begin(), more.end());
    return bounds;
}

} // namespace

// Entries with no checks of their own rely on the generic checks alone. The edits also write their
// inherited text property, and the meter its font.
std::vector<MonkeyControl> monkeyGaugesEditsMetersSwitches()
{
    // Both labelled inputs share these bounds; the range input adds HexDigits and the float input
    // adds Decimals.
    const std::vector<MonkeyBound> inputBounds = {{"LabelSpacing", 0, Extent}, {"EditWidth", 0, Extent}};
    // The data of the gauges and of the switches is the value each reads back through the
    // meta-object system.
    auto progress = [](QWidget *control) { return control->property("Progress"); };
    auto state = [](QWidget *control) { return control->property("SwitchState"); };
    return {
        {"TGauge", make<TGauge>(), {}, {}, progress, {}},
        {"TGauge3D", make<TGauge3D>(), {}, {}, progress, {}},
        {"TLED", make<TLED>(), {}, {}, [](QWidget *control) { return control->property("Lit"); }, {}},
        {"TLEDLabel", make<TLEDLabel>(), {}, {}, [](QWidget *control) { return control->property("Caption"); }, {}},
        {"TRangeEdit", make<TRangeEdit>(), {{"HexDigits", 0, 254}}, {editInRange<TRangeEdit>}, editData, {"text"}},
        {"TFloatRangeEdit",
         make<TFloatRangeEdit>(),
         {{"Decimals", -216, 216}},
         {editInRange<TFloatRangeEdit>, floatRangeIsNumber},
         editData,
         {"text"}},
        {"TRangeInput",
         make<TRangeInput>(),
         with(inputBounds, {{"HexDigits", 0, 254}}),
         {inputInStep<TRangeInput>},
         editData,
         {}},
        {"TFloatRangeInput",
         make<TFloatRangeInput>(),
         with(inputBounds, {{"Decimals", -216, 216}}),
         {inputInStep<TFloatRangeInput>, floatRangeIsNumber},
         editData,
         {}},
        {"TAnalogMeter",
         make<TAnalogMeter>(),
         MeterBounds,
         {meterInRange, meterHoldsItsBevels},
         [](QWidget *control) { return control->property("Position"); },
         {"font"}},
        {"TImageSwitch", make<TImageSwitch>(), {}, {imageSwitchAtLeastFive}, state, {}},
        {"TLeverSwitch",
         make<TLeverSwitch>(),
         with(AniSwitchBounds, {{"LeverWidth", 0, Extent},
                                {"LeverHeight", 0, Extent},
                                {"PipeWidth", 0, Extent},
                                {"PipeHeight", 0, Extent},
                                {"ScrewSize", 0, Extent}}),
         {switchPositionInRange},
         state,
         {}},
        {"TPushPullSwitch",
         make<TPushPullSwitch>(),
         with(AniSwitchBounds, {{"PushHeight", 0, Extent},
                                {"PullHeight", -Extent, Extent},
                                {"BoardWidth", 0, Extent},
                                {"TopWidth", 0, Extent},
                                {"BottomWidth", 0, Extent}}),
         {switchPositionInRange},
         state,
         {}},
    };
}
