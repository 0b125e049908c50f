#include "controls/Switches.h"
