#pragma once
// The controls' monkey: every control of the pack, driven by a seeded random sequence of property writes
// through the meta-object system (extremes, NaN and infinities, long and empty strings, ranges the wrong
// way round), sizes from 0 x 0 to the largest a widget may have, keys, mouse events and paints, with
// invariants checked after every step.
//
// A control takes part through one MonkeyControl entry: how to make one, the bound of each numeric
// property, and small check functions for what must hold of that control after any step. The generic
// checks (bounds, enum values, size hints, the time a step takes, navigation that changes no data) run for
// every entry.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <vector>

// The bound a numeric property always reads back within (both ends included). A real property with a
// bound must also read back as a finite number.
struct MonkeyBound
{
    const char *property;
    double low;
    double high;
};

// A check run after every step: an empty text when the control is sound, otherwise what is wrong.
using MonkeyCheck = std::function<QString(QWidget *control)>;

struct MonkeyControl
{
    const char *name;
    std::function<QWidget *(QWidget *parent)> create;
    std::vector<MonkeyBound> bounds;
    std::vector<MonkeyCheck> checks;
    // What the navigation keys (arrows, Home, End, Page Up/Down, Tab) and painting must leave unchanged:
    // the control's data. Empty: the control has no data of its own.
    std::function<QVariant(QWidget *control)> data;
    // Inherited properties that are written as well (the own ones, from the first class of the pack down,
    // always are), for example the text of an edit.
    QStringList extraProperties;
    // Set while the control cannot yet take the monkey: the row is skipped with this reason.
    const char *heldBack = nullptr;
};

// The largest width or height of a widget.
constexpr int MonkeyMaxExtent = QWIDGETSIZE_MAX;

// The entries, one list per unit (the hexadecimal controls in MonkeyHex.cpp).
std::vector<MonkeyControl> monkeyGaugesEditsMetersSwitches();
std::vector<MonkeyControl> monkeyHexControls();

// Helpers for checks.
template <typename Control> Control *monkeyAs(QWidget *control)
{
    return qobject_cast<Control *>(control);
}
