#pragma once

class QWidget;

// Whether a control stands on a form that Qt Designer is editing. Design mode belongs to single widgets:
// the designer plugin gives it to the controls Designer has it create (with their parts), never to a
// running program, which may build its forms from the same plugin (QUiLoader) and create controls of
// its own beside them. Controls whose behaviour differs at design time ask it of themselves.
namespace ostrik {

bool inFormDesigner(const QWidget *widget);
// Puts the widget and every widget inside it into design mode.
void setInFormDesigner(QWidget *widget);

} // namespace ostrik
