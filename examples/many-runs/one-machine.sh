#!/usr/bin/env bash
# Runs shipmatch in every given run directory that needs a run, as many at a
# time as this machine has processors, then audits them all.
#
#   bash one-machine.sh runs/*/
#
# shipmatch-check selects the directories: a usable fresh result would come
# from them (its exit status 0 or 1) and their result file is missing or not
# what a run would write now. Those that already hold a current result, and
# those whose run would fail or stop quietly, are left alone. The audit
# after the runs is a check of every directory: one line each and a summary.
# Exit status: that of the audit (0 nothing to fix, 1 warnings, 2 some
# directory gives no usable result, 3 one could not be checked).
# Environment: SHIPMATCH, SHIPMATCH_CHECK: the programs (default: on PATH).
set -euo pipefail
shipmatch=${SHIPMATCH:-shipmatch}
check=${SHIPMATCH_CHECK:-shipmatch-check}
(($#)) || { echo "usage: one-machine.sh RUN_DIR..." >&2; exit 3; }
export shipmatch

# The runs: one shipmatch per directory, in that directory. xargs exits 123
# when a run fails; the audit below says which and why.
"$check" --list needs-run -0 "$@" |
  xargs -0 -r -n 1 -P "$(nproc)" sh -c 'cd "$1" && exec "$shipmatch"' run || true

"$check" "$@"
