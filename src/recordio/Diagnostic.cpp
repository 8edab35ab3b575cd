#include "recordio/Diagnostic.h"
