#include "recordio/FieldFormat.h"
