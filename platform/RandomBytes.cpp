#include "platform/RandomBytes.h"
