#include "link/KardimoPN512Defs.h"
