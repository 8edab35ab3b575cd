#include "loading/EventTable.h"
