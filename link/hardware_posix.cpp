#include "link/hardware.h"
