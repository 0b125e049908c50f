#include "Zalvirek.h"
