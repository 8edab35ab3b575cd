#include "recordio/NumberConversion.h"
