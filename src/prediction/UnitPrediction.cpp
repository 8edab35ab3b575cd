#include "prediction/UnitPrediction.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "diagnostics/Condition.h"
#include "diagnostics/OpenFailure.h"
#include "records/Units.h"

namespace shipmatch {

UnitPrediction predictUnitOpen(int unit, std::string_view name, platform::OpenUse use, const RunFolder& folder,
                               const OwnFiles& own) {
  UnitPrediction prediction;
  UnitName unitName = unitNameOf(name, folder.path);
  prediction.resolvedName = std::move(unitName.resolved);
  prediction.nameRefused = unitName.refused;
  if (prediction.nameRefused) {
    Failure failure;
    failure.message = message::badFileName;
    failure.unit = unit;
    failure.name = prediction.resolvedName;
    prediction.failure = std::move(failure);
    return prediction;
  }
  // A name left relative is the run's relative name: from the folder's
  // descriptor, as the run opens it from its current directory.
  prediction.open = predictOpen(folder.descriptor, prediction.resolvedName, use, own);
  if (const int code = prediction.open.error) prediction.failure = openFailureOf(unit, code, prediction.resolvedName);
  return prediction;
}

std::optional<Failure> readPrediction(int unit, const UnitPrediction& prediction, RecordFile& file) {
  platform::OpenedFile opened;
  opened.readOnly = true;
  int code = 0;
  if (prediction.open.created || prediction.open.createdBefore) {
    // A file the run creates reads as empty: the end of a pipe no one writes.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      code = errno;
    } else {
      static_cast<void>(platform::closeFile(ends[1]));
      opened.handle = ends[0];
    }
  } else if (!prediction.open.view.valid()) {
    code = EBADF;
  } else {
    OwnedHandle copy(::dup(prediction.open.view.get()));
    if (!copy.valid() || ::lseek(copy.get(), 0, SEEK_SET) != 0) {
      code = errno;
    } else {
      opened.handle = copy.release();
    }
  }
  if (code != 0) return openFailureOf(unit, code, prediction.resolvedName);
  return attachRecordFile(unit, opened, prediction.resolvedName, file);
}

}  // namespace shipmatch
