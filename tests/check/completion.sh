#!/usr/bin/env bash
# The bash completion of shipmatch-check: options, their values, and
# directories (not files) for DIR. Usage: completion.sh COMPLETION-FILE
set -euo pipefail
source "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run017" "$work/run018"
touch "$work/runfile"
cd "$work"

# complete WORD...: the completions of the last word after the others.
complete_words() {
  COMP_WORDS=(shipmatch-check "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _shipmatch_check
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' ' -
}
fail=0
expect() {
  local want=$1
  shift
  local got
  got=$(complete_words "$@")
  [ "$got" = "$want" ] || { echo "completing '$*': got '$got', want '$want'"; fail=1; }
}
expect "--color" --col
expect "--jobs --json" --j
expect "always" --color al
expect "always auto" --color=a
expect "needs-run" --list ne
expect "unchecked unusable" --list=un
expect "--list" --li
expect "run017 run018" --list current ru
expect "run017 run018" -q ru
expect "run017 run018 runfile" --svg ru
exit $fail
