#include "recordio/TextRecordFile.h"
