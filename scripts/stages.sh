# Runs the stages of a set-up command: one line each on the terminal, their
# whole output kept in a log file, and the end of that log shown when a stage
# fails. Sourced by the set-up scripts:
#   stages_begin NAME LOG      e.g. stages_begin test build-dev/test.log
#   stage LABEL COMMAND ...    e.g. stage "configuring (preset dev)" cmake --preset dev

stages_begin() {
  stage_name=$1
  stage_log=$2
  mkdir -p "$(dirname "$stage_log")"
  : >"$stage_log"
}

stage() {
  local label=$1
  shift
  printf '%s: %s ... ' "$stage_name" "$label"
  printf '\n== %s\n$ %s\n' "$label" "$*" >>"$stage_log"
  local start=$SECONDS status=0
  "$@" >>"$stage_log" 2>&1 </dev/null || status=$?
  if ((status == 0)); then
    echo "done ($((SECONDS - start)) s)"
    return
  fi
  echo "FAILED (exit status $status)"
  echo "---- last lines of $stage_log"
  tail -n 40 "$stage_log"
  echo "----"
  echo "$stage_name: FAILED while $label; the whole log is $stage_log" >&2
  exit "$status"
}

# Build and test jobs: CMAKE_BUILD_PARALLEL_LEVEL when set, else one per processor.
stage_jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
