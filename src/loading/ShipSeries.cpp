#include "loading/ShipSeries.h"
