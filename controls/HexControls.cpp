#include "controls/HexControls.h"
