#include "controls/DesignMode.h"

namespace ostrik {

namespace {
bool designerFlag = false;
}

bool inFormDesigner()
{
    return designerFlag;
}

void setInFormDesigner(bool on)
{
    designerFlag = on;
}

} // namespace ostrik
