// The monkey's entries for the hexadecimal editor and the hexadecimal line.

#include "Monkey.h"

#include "controls/HexEdit.h"
#include "controls/HexLine.h"

std::vector<MonkeyControl> monkeyHexControls()
{
    auto text = [](QWidget *control) { return control->property("Text"); };
    const char *heldBack = "held back until the hexadecimal controls bound their properties";
    return {
        {"THexEdit", [](QWidget *parent) { return new THexEdit(parent); }, {}, {}, text, {}, heldBack},
        {"THexLine", [](QWidget *parent) { return new THexLine(parent); }, {}, {}, text, {}, heldBack},
    };
}
