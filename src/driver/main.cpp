#include "diagnostics/Condition.h"
#include "driver/RunDriver.h"
#include "platform/Process.h"

int main() {
  // First of all: with a standard descriptor closed, the first file opened
  // would take its number, and a diagnostic would be written into that file.
  // Both fallbacks of holdStandardDescriptors failing is beyond any system
  // the program runs on; it leaves with the open failure's status.
  if (!shipmatch::platform::holdStandardDescriptors()) return shipmatch::message::openFailure;
  shipmatch::platform::ignoreWriteSignals();
  shipmatch::runShipmatch();
}
