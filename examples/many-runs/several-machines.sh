#!/usr/bin/env bash
# Runs shipmatch on several machines over ssh in every given run directory
# that needs a run, then audits them all from this machine.
#
#   SSHLOGIN=8/node1,8/node2,: bash several-machines.sh "$PWD"/runs/*/
#
# What it assumes: the run directories sit on a file system every machine
# sees under the same absolute path (so give absolute paths), shipmatch is
# installed on each, and each machine lets this user in by ssh key. GNU
# parallel spreads the runs: "8/node1" runs 8 at a time there, ":" is this
# machine. The job log (shipmatch-jobs.log, or SHIPMATCH_JOBLOG) names the
# host and exit status of every run.
# Exit status: that of the audit, as for one-machine.sh.
# Environment: SSHLOGIN (required); SHIPMATCH, SHIPMATCH_CHECK: the programs
# (default: on PATH, here and on every machine); PARALLEL_SSH, the ssh
# command parallel uses.
set -euo pipefail
shipmatch=${SHIPMATCH:-shipmatch}
check=${SHIPMATCH_CHECK:-shipmatch-check}
joblog=${SHIPMATCH_JOBLOG:-shipmatch-jobs.log}
[ -n "${SSHLOGIN:-}" ] && (($#)) || { echo "usage: SSHLOGIN=N/host,... several-machines.sh /abs/RUN_DIR..." >&2; exit 3; }

# parallel exits with the number of failed runs; the audit says which.
"$check" --list needs-run -0 "$@" |
  parallel --will-cite -0 --sshlogin "$SSHLOGIN" --joblog "$joblog" \
    "cd {} && exec $(printf '%q' "$shipmatch")" || true

"$check" "$@"
