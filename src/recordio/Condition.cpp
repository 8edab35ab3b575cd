#include "recordio/Condition.h"
