#pragma once

#include "controls/ControlsExport.h"

class QWidget;

// Whether a control stands on a form that Qt Designer is editing. Design mode belongs to single widgets:
// the designer plugin gives it to the controls Designer has it create (with their parts), never to a
// running program, which may build its forms from the same plugin (QUiLoader) and create controls of
// its own beside them. Controls whose behaviour differs at design time ask it of themselves.
namespace ostrik {

KARDIMO_CONTROLS_EXPORT bool inFormDesigner(const QWidget *widget);
// Puts the widget and every widget inside it into design mode.
KARDIMO_CONTROLS_EXPORT void setInFormDesigner(QWidget *widget);
// Whether Designer is still giving the widget the values its form stores: in design mode and the control
// (the widget, or the control it is a part of) not yet polished (a form is polished when it is shown,
// after every stored property has been set).
KARDIMO_CONTROLS_EXPORT bool loadingInFormDesigner(const QWidget *widget);

} // namespace ostrik
