#include "platform/MessageDialogs.h"
