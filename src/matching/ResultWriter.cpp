#include "matching/ResultWriter.h"
