#!/usr/bin/env bash
# shipmatch takes no arguments and ignores any it is given (pipelines may pass
# some): with --help, --version or any words it must do exactly what it does
# without them, in a complete run, a quiet stop and a run that ends with a
# diagnostic.
# Usage: ignored_arguments.sh SHIPMATCH
set -euo pipefail
shipmatch=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
source "$here/run_dirs.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

problems=0
for name in plain quiet_stop syntax_error; do
  make_run_dir "$work/pristine" "$name"
  for arguments in "" "--help" "--version" "x y" "-h --json /nonexistent"; do
    # Every run in the same place, so that diagnostics name the same files.
    rm -rf "$work/run" && cp -a "$work/pristine" "$work/run"
    status=0
    # shellcheck disable=SC2086 # the words are meant to be split
    (cd "$work/run" && exec "$shipmatch" $arguments) >"$work/stdout" 2>"$work/stderr" </dev/null || status=$?
    mask_addresses <"$work/stderr" >"$work/stderr.masked"
    if [ -z "$arguments" ]; then
      rm -rf "$work/expected" && mv "$work/run" "$work/expected"
      expected_status=$status
      mv "$work/stderr.masked" "$work/expected.stderr"
      [ -s "$work/stdout" ] && { echo "FAILED: $name: a run wrote to standard output"; problems=$((problems + 1)); }
      continue
    fi
    if ((status != expected_status)) || [ -s "$work/stdout" ] ||
      ! cmp -s "$work/stderr.masked" "$work/expected.stderr" || ! diff -r "$work/expected" "$work/run" >/dev/null; then
      echo "FAILED: $name: shipmatch $arguments: status $status (without arguments $expected_status)"
      diff "$work/expected.stderr" "$work/stderr.masked" | head -n 5 || true
      diff -r "$work/expected" "$work/run" | head -n 5 || true
      problems=$((problems + 1))
    fi
  done
  rm -rf "$work/pristine"
done
((problems == 0)) || exit 1
echo "shipmatch ignores its arguments: same files, status and messages as without them"
