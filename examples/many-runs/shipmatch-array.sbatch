#!/usr/bin/env bash
# Runs shipmatch over an archive on a Slurm cluster: one array task per run
# directory that needs a run, each gated by shipmatch-check, then an audit.
#
# Submit from a folder on the shared file system (the task list and the job
# output go there), naming the run directories by absolute path:
#
#   bash shipmatch-array.sbatch /archive/runs/*/
#
# This selects the directories that need a run (shipmatch-check --list
# needs-run: a usable fresh result would come from them and their result
# file is missing or not current), submits itself as a job array over that
# list, and submits the audit to start once every task has ended, whatever
# their ends (--dependency=afterany). Nothing to run: nothing is submitted.
#
# Each task checks its directory again first (shipmatch-check -q: the files
# may have changed since the list was made) and runs shipmatch only on exit
# status 0 or 1. Its output, shipmatch-JOB_TASK.out, keeps the check's
# report where it found something (status 1 or more), shipmatch's own
# messages, and one verdict line per directory:
#   shipmatch-array: DIR: check 0, run exit 0
#   shipmatch-array: DIR: check 2, not run
# The audit, shipmatch-audit-JOB.out, checks every directory given (one line
# each and a summary) and lists in shipmatch-again.JOB.list (NUL-separated)
# those that still need a run, say after a node failed: submit again and
# only they run.
#
# Environment at submission:
#   SHIPMATCH_ARRAY_LIMIT  tasks running at a time (the %N of --array),
#                          default 16. Every run reads its ship file and
#                          writes its result on the file server: set N so
#                          that N runs at once stay within what the server
#                          gives (start near its disks or its network's
#                          share for one user, and watch its load), not to
#                          the cluster's size.
#   SHIPMATCH_PER_TASK     directories per task, default 1; raise it where
#                          there are more directories than MaxArraySize
#                          allows (1001 by default) or where runs of a few
#                          milliseconds would be dwarfed by a task's start.
#   SHIPMATCH_AUDIT_CPUS   processors of the audit job, default 4.
#   SHIPMATCH, SHIPMATCH_CHECK  the programs (default: on PATH).
#   Other sbatch options as usual (SBATCH_PARTITION, SBATCH_ACCOUNT, ...).
#SBATCH --job-name=shipmatch
#SBATCH --output=shipmatch-%A_%a.out
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --time=00:10:00
set -euo pipefail
shipmatch=${SHIPMATCH:-shipmatch}
check=${SHIPMATCH_CHECK:-shipmatch-check}

# The NUL-separated list in file $1 as the array `entries`.
read_list() { mapfile -d '' -t entries <"$1"; }

submit() {
  (($#)) || { echo "usage: bash shipmatch-array.sbatch /abs/RUN_DIR..." >&2; exit 3; }
  local limit=${SHIPMATCH_ARRAY_LIMIT:-16} per=${SHIPMATCH_PER_TASK:-1} given needed count tasks array audit
  given=$(mktemp -p "$PWD" shipmatch-given.XXXXXX.list)
  needed=$(mktemp -p "$PWD" shipmatch-needs-run.XXXXXX.list)
  printf '%s\0' "$@" >"$given"
  "$check" --list needs-run -0 "$@" >"$needed"
  read_list "$needed"
  count=${#entries[@]}
  if ((count == 0)); then
    echo "shipmatch-array: nothing to run: every directory holds a current result or cannot give a usable one"
    rm -f "$given" "$needed"
    return 0
  fi
  tasks=$(((count + per - 1) / per))
  array=$(sbatch --parsable --array="0-$((tasks - 1))%$limit" \
    --export="ALL,SHIPMATCH_ROLE=task,SHIPMATCH_LIST=$needed,SHIPMATCH_PER_TASK=$per" "$0")
  array=${array%%;*}
  audit=$(sbatch --parsable --dependency="afterany:$array" --job-name=shipmatch-audit \
    --cpus-per-task="${SHIPMATCH_AUDIT_CPUS:-4}" --output=shipmatch-audit-%j.out \
    --export="ALL,SHIPMATCH_ROLE=audit,SHIPMATCH_LIST=$given,SHIPMATCH_TASK_LIST=$needed" "$0")
  audit=${audit%%;*}
  echo "shipmatch-array: $count directories to run: array job $array ($tasks tasks, $limit at a time), audit job $audit"
}

# The directories of this task: SHIPMATCH_PER_TASK entries of the list from
# the task's index on.
task() {
  local per=${SHIPMATCH_PER_TASK:-1} first=$((SLURM_ARRAY_TASK_ID * ${SHIPMATCH_PER_TASK:-1})) failed=0 dir verdict ran
  read_list "$SHIPMATCH_LIST"
  for dir in "${entries[@]:first:per}"; do
    verdict=0
    "$check" -q "$dir" || verdict=$?
    # The report is kept where there is something to read in it.
    ((verdict == 0)) || "$check" --color=never "$dir" || true
    if ((verdict <= 1)); then
      ran=0
      (cd "$dir" && exec "$shipmatch") || ran=$?
      echo "shipmatch-array: $dir: check $verdict, run exit $ran"
      ((ran == 0)) || failed=1
    else
      echo "shipmatch-array: $dir: check $verdict, not run"
      failed=1
    fi
  done
  return $failed
}

audit() {
  local status=0 again
  read_list "$SHIPMATCH_LIST"
  "$check" --color=never -j "${SLURM_CPUS_ON_NODE:-1}" "${entries[@]}" || status=$?
  again=shipmatch-again.${SLURM_JOB_ID:-audit}.list
  "$check" --list needs-run -0 -j "${SLURM_CPUS_ON_NODE:-1}" "${entries[@]}" >"$again"
  read_list "$again"
  echo "shipmatch-array: ${#entries[@]} directories still need a run (listed in $again)"
  ((${#entries[@]})) || rm -f "$again"
  rm -f "$SHIPMATCH_LIST" "${SHIPMATCH_TASK_LIST:-}"
  return $status
}

case ${SHIPMATCH_ROLE:-submit} in
  submit) submit "$@" ;;
  task) task ;;
  audit) audit ;;
  *) echo "shipmatch-array: unknown SHIPMATCH_ROLE=$SHIPMATCH_ROLE" >&2; exit 3 ;;
esac
