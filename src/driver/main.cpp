#include "driver/RunDriver.h"

int main() { shipmatch::runShipmatch(); }
