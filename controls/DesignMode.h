#pragma once

// Whether the controls are being shown inside the form designer (Qt Designer). The designer plugin
// switches this on when it loads; controls whose behaviour differs at design time ask it.
namespace ostrik {

bool inFormDesigner();
void setInFormDesigner(bool on);

} // namespace ostrik
