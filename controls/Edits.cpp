#include "controls/Edits.h"
