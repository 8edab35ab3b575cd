#include "matching/Matcher.h"
