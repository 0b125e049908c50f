#include "platform/FileDialogs.h"
