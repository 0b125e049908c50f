#pragma once
// What the display controls tell assistive tools, as Qt's own widgets do: the gauges are progress bars,
// the lamps indicators, the meter a dial, the switches check boxes, each with its name (the accessible
// name, or the caption), its value or checked state, and notifications when these change. The
// library installs the factory of these descriptions when it is loaded.

#include "controls/ControlsExport.h"

#include <QObject>
#include <QVariant>

namespace accessibledisplays {

// Installs the factory (done when the library is loaded; more calls do nothing).
KARDIMO_CONTROLS_EXPORT void install();

// Tells assistive tools that the control's value is now value (the labelled range inputs tell theirs so too).
void valueChanged(QObject *control, const QVariant &value);
// Tells assistive tools that the control's checked state changed.
void checkedChanged(QObject *control);

} // namespace accessibledisplays
