// The monkey's entries for the hexadecimal editor and the hexadecimal line.

#include "Monkey.h"

#include "controls/HexEdit.h"
#include "controls/HexLine.h"

std::vector<MonkeyControl> monkeyHexControls()
{
    auto text = [](QWidget *control) { return control->property("Text"); };
    return {
        {"THexEdit",
         [](QWidget *parent) { return new THexEdit(parent); },
         {},
         {},
         text,
         {},
         "held back: a resize to the largest sizes takes up to two seconds, too near the step bound"},
        {"THexLine", [](QWidget *parent) { return new THexLine(parent); }, {}, {}, text, {}},
    };
}
