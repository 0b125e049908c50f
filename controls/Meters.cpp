#include "controls/Meters.h"
