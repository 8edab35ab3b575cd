#include "driver/ConsoleEvents.h"
