#include "recordio/FreeFormReader.h"
