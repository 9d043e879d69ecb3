#!/usr/bin/env bash
# The scripts' shared helpers of scripts/lib/trees.sh, as the scripts use them:
#
#   trees_test.sh progress   the build's progress: a step's line is shown while the build
#                            still runs, not when its output ends; what says nothing is dropped
#   trees_test.sh tree       a tree whose cache was changed by hand (as a command that
#                            reconfigures build/release with BUILD_TESTING=OFF once did) is
#                            configured again, and a tree as configured is left alone
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/lib/trees.sh"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

progress() {
  # The build's output arrives through a pipe that stays open: each line must come out
  # before the next is written (a filter that reads in blocks would wait for the end).
  coproc FILTER { show_build_progress "heading" 0 80; }
  local line
  printf '[1/3] Re-checking globbed directories...\n' >&"${FILTER[1]}"
  printf '[2/3] Building CXX object a.o\n' >&"${FILTER[1]}"
  read -r -t 10 line <&"${FILTER[0]}" || fail "nothing shown while the build runs"
  [[ "$line" == "heading" ]] || fail "the heading comes first, not \"$line\""
  read -r -t 10 line <&"${FILTER[0]}" || fail "step 2 not shown while the build runs"
  [[ "$line" == "[2/3] Building CXX object a.o" ]] || fail "step 2 shown as \"$line\""
  printf 'a.cpp:1:1: warning: something\n[3/3] Linking CXX executable bin/a\n' >&"${FILTER[1]}"
  read -r -t 10 line <&"${FILTER[0]}" || fail "the compiler's message not shown"
  [[ "$line" == "a.cpp:1:1: warning: something" ]] || fail "the message shown as \"$line\""
  read -r -t 10 line <&"${FILTER[0]}" || fail "step 3 not shown while the build runs"
  exec {FILTER[1]}>&-
  wait "$FILTER_PID"

  # A build with nothing to do says nothing at all.
  local quiet
  quiet=$(printf '[0/1] Re-checking globbed directories...\nninja: no work to do.\n' |
    show_build_progress "heading" 0 80)
  [[ -z "$quiet" ]] || fail "a build with nothing to do said \"$quiet\""

  # In a terminal the steps share one line, cut to the width, and the line ends at the end.
  local shown
  shown=$(printf '[1/2] Building CXX object a_very_long_name.o\n[2/2] Linking\n' |
    show_build_progress "heading" 1 20 | od -An -c | tr -s ' \n' ' ')
  [[ "$shown" == *"h e a d i n g \n \r 033 [ K [ 1 / 2 ] B u i l d i n g C"* ]] ||
    fail "the first step in a terminal shown as: $shown"
  [[ "$shown" == *"\r 033 [ K [ 2 / 2 ] L i n k i n g \n"* ]] ||
    fail "the last step in a terminal shown as: $shown"
}

tree() {
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/trees-test.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  local dir=$scratch
  local args=(-DCMAKE_BUILD_TYPE=Release -DTOTTERMERE_TESTS=levels -DBUILD_TESTING=ON
              -DTOTTERMERE_BENCHMARKS=OFF)
  local said
  said=$(configure_tree "$dir" "${args[@]}" 2>&1)
  [[ "$said" == *"configuring"* ]] || fail "a new tree was not configured: $said"
  said=$(configure_tree "$dir" "${args[@]}" 2>&1)
  [[ -z "$said" ]] || fail "a tree as configured was configured again: $said"
  # What `cmake -B DIR -DBUILD_TESTING=OFF` leaves in the cache, the stamp unchanged.
  sed -i 's/^BUILD_TESTING:BOOL=ON$/BUILD_TESTING:BOOL=OFF/' "$dir/CMakeCache.txt"
  grep -q '^BUILD_TESTING:BOOL=OFF$' "$dir/CMakeCache.txt" || fail "the cache has no BUILD_TESTING"
  said=$(configure_tree "$dir" "${args[@]}" 2>&1)
  [[ "$said" == *"configuring"* ]] || fail "a tree changed by hand was not configured again"
  grep -q '^BUILD_TESTING:BOOL=ON$' "$dir/CMakeCache.txt" ||
    fail "configured again, the tree still builds no tests"
}

case "${1:-}" in
  progress) progress ;;
  tree) tree ;;
  *) echo "usage: trees_test.sh progress|tree" >&2; exit 2 ;;
esac
echo "passed"
