#!/usr/bin/env bash
# Runs shipmatch in several generated run directories at once with GNU
# parallel, as the README shows, and requires each directory to end up exactly
# as a run on its own leaves it: the same files with the same bytes, the same
# exit status and the same standard error.
# Usage: many_runs.sh SHIPMATCH     exit status 77 (skipped) without GNU parallel
set -euo pipefail
shipmatch=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
source "$here/run_dirs.sh"

if ! parallel --version 2>/dev/null | grep -q '^GNU parallel'; then
  echo "SKIPPED: GNU parallel is not installed (Debian package parallel; scripts/install-deps installs it)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# GNU parallel keeps its own files under the home folder.
export HOME=$work/home
mkdir "$HOME"

for name in "${run_cases[@]}"; do make_run_dir "$work/pristine/$name" "$name"; done
fresh_runs() { rm -rf "$work/runs" && cp -a "$work/pristine" "$work/runs"; }

# Each directory on its own, one after the other.
fresh_runs
mkdir "$work/single"
for name in "${run_cases[@]}"; do
  status=0
  (cd "$work/runs/$name" && exec "$shipmatch") 2>"$work/single/$name.stderr" || status=$?
  echo "$status" >"$work/single/$name.status"
done
mv "$work/runs" "$work/single/runs"

# All of them at once, in the same places, with a job log.
fresh_runs
mkdir "$work/many"
export shipmatch work
failed=0
parallel --will-cite --jobs 4 --joblog "$work/many/jobs.log" \
  'cd {} && exec "$shipmatch" 2>"$work/many/{/}.stderr"' ::: "${run_cases[@]/#/$work/runs/}" ||
  failed=$?

problems=0
problem() {
  echo "FAILED: $*"
  problems=$((problems + 1))
}

# The job log: a header, then one line per job with its exit status in the
# seventh tab-separated column; jobs are numbered in the order given.
(($(wc -l <"$work/many/jobs.log") == ${#run_cases[@]} + 1)) || problem "the job log has not one line per run"
declare -A many_status
while IFS=$'\t' read -r seq _ _ _ _ _ exitval _; do
  many_status[${run_cases[seq - 1]}]=$exitval
done < <(tail -n +2 "$work/many/jobs.log")

expected_failures=0
for name in "${run_cases[@]}"; do
  single_status=$(cat "$work/single/$name.status")
  ((single_status == 0)) || expected_failures=$((expected_failures + 1))
  [ "${many_status[$name]:-none}" = "$single_status" ] ||
    problem "$name: exit status ${many_status[$name]:-none} under parallel, $single_status alone"
  diff -r "$work/single/runs/$name" "$work/runs/$name" >"$work/diff" ||
    problem "$name: the run directory differs from a single run: $(head -c 600 "$work/diff")"
  cmp -s <(mask_addresses <"$work/single/$name.stderr") <(mask_addresses <"$work/many/$name.stderr") ||
    problem "$name: standard error differs from a single run"
done
((failed == expected_failures)) || problem "parallel reported $failed failed jobs, expected $expected_failures"

# The cases must cover what they are meant to: complete runs, a diagnostic.
[ "$(cat "$work/single/syntax_error.status")" = 59 ] || problem "syntax_error: a single run gave status $(cat "$work/single/syntax_error.status")"
[ "$(cat "$work/single/no_config.status")" = 24 ] || problem "no_config: a single run gave status $(cat "$work/single/no_config.status")"
[ -s "$work/single/runs/plain/shipcr001.dat" ] || problem "plain: a single run wrote no result lines"

# The summary of exit statuses the README gives.
summary=$(awk -F'\t' 'NR > 1 { n[$7]++ } END { for (s in n) printf "exit status %s: %d run(s)\n", s, n[s] }' \
  "$work/many/jobs.log" | sort)
echo "$summary"
expected_summary=$(cat "$work"/single/*.status | sort | uniq -c |
  awk '{ printf "exit status %s: %d run(s)\n", $2, $1 }' | sort)
[ "$summary" = "$expected_summary" ] || problem "the summary of exit statuses does not match the job log"

if ((problems)); then
  echo "$problems problem(s); job log:"
  cat "$work/many/jobs.log"
  exit 1
fi
echo "${#run_cases[@]} run directories under GNU parallel: each identical to a single run"
