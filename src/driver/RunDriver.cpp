#include "driver/RunDriver.h"
