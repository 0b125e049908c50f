#include "link/crypt.h"
