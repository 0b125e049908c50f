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
         "held back: a resize makes the editor allocate a drawing surface of its whole size"},
        {"THexLine", [](QWidget *parent) { return new THexLine(parent); }, {}, {}, text, {}},
    };
}
