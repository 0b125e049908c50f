#include "sim/ReaderSim.h"
