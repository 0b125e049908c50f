#include "platform/RadioGroup.h"
