# Sourced by the scripts: the two build trees they share and how to configure them.
#
# build/release  Release (Clang, precompiled headers): the game, the tools, the
#                benchmarks and the recorded-solution plays of the levels. scripts/play,
#                scripts/tools and scripts/test build in it. Clang builds it in half the
#                time GCC takes, and the plays run as fast.
# build/test     Debug with AddressSanitizer and UndefinedBehaviorSanitizer (Clang, line
#                tables only, precompiled test headers): every test of the code.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# The script that sourced this file, as its messages name it.
script="scripts/$(basename "$0")"
release_tree="$root/build/release"
test_tree="$root/build/test"
# Parallel jobs: every core, unless CMAKE_BUILD_PARALLEL_LEVEL says otherwise (on a shared
# machine, for example).
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# Both trees compile each folder's sources in batches of eight, one translation unit a batch
# (CMake's unity build): the headers of a batch are parsed once, not once a file, which takes
# about a third of the compiler's time off a first build. Helpers in anonymous namespaces
# must therefore have names that differ between the files of one folder; a file that cannot
# share its translation unit sets the SKIP_UNITY_BUILD_INCLUSION source property
# (docs/building.md).
unity_args=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=8)

# Each tree names every option the scripts need of it, so that a tree reconfigured by hand
# without one (BUILD_TESTING=OFF, say) is seen and configured again (configure_tree).
release_args=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ -DTOTTERMERE_TESTS=levels
              -DBUILD_TESTING=ON -DTOTTERMERE_BENCHMARKS=ON "${unity_args[@]}")
test_args=(-DCMAKE_BUILD_TYPE=Debug -DTOTTERMERE_SANITIZE=ON -DCMAKE_CXX_COMPILER=clang++
           -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only -DTOTTERMERE_TESTS=code
           -DBUILD_TESTING=ON -DTOTTERMERE_BENCHMARKS=OFF "${unity_args[@]}")

# configure_tree DIR ARGS...: configures DIR with Ninja unless it already is, with the same
# arguments (a tree that is configured builds on as it is: `cmake --build` re-runs CMake
# itself when a CMakeLists.txt changes). A tree configured otherwise, by another generator,
# or since changed by hand so that its cache no longer holds one of ARGS, is configured
# afresh; its objects are kept where their commands still match.
configure_tree() {
  local dir=$1
  shift
  local args=(-G Ninja "$@")
  if command -v ccache >/dev/null; then
    # Precompiled headers are cached only with these sloppinesses.
    args+=("-DCMAKE_CXX_COMPILER_LAUNCHER=env;CCACHE_SLOPPINESS=pch_defines,time_macros;ccache")
  fi
  local stamp="$dir/.configured-with"
  if [[ -f "$dir/CMakeCache.txt" && -f "$stamp" && "$(cat "$stamp")" == "${args[*]}" ]] &&
    cache_holds "$dir" "${args[@]}"; then
    return 0
  fi
  echo "$script: configuring ${dir#"$root"/}" >&2
  rm -rf "$dir/CMakeCache.txt" "$dir"/CMakeFiles/[0-9]*
  cmake -S "$root" -B "$dir" "${args[@]}" >/dev/null
  printf '%s' "${args[*]}" >"$stamp"
}

# cache_holds DIR ARGS...: whether DIR's CMakeCache.txt holds every -DNAME=VALUE of ARGS (the
# compiler aside, which the cache keeps as a full path).
cache_holds() {
  local cache="$1/CMakeCache.txt" arg name value line
  shift
  for arg in "$@"; do
    [[ "$arg" == -D*=* ]] || continue
    name=${arg#-D}
    value=${name#*=}
    name=${name%%=*}
    [[ "$name" == CMAKE_CXX_COMPILER ]] && continue
    line=$(grep -m1 "^$name:" "$cache") || return 1
    [[ "${line#*=}" == "$value" ]] || return 1
  done
  return 0
}

# first_build_note DIR PROGRAM WHAT: says, before anything else happens, that WHAT is built
# for the first time in DIR, when DIR has no PROGRAM yet; the build's progress, step by step,
# says how far it is.
first_build_note() {
  if [[ ! -e "$1/bin/$2" ]]; then
    echo "$script: the first build of $3 in ${1#"$root"/} lies ahead; its progress follows," \
         "step by step" >&2
  fi
}

# build_targets DIR WHAT TARGET...: brings the targets of a configured tree up to date. With
# nothing to do it says nothing (the check of the source folders and ninja's "no work to do"
# are dropped); otherwise it names WHAT it builds and shows the build's progress: in a
# terminal one line that counts the steps, as ninja's own, elsewhere a line per step, and the
# compiler's messages in full. All of it goes to stderr, so a program started afterwards has
# stdout to itself. (ninja's dry run cannot tell: it always expects to re-run CMake first.)
build_targets() {
  local dir=$1 what=$2 tty=0 columns=80
  shift 2
  if [[ -t 2 ]]; then
    tty=1
    columns=$(tput cols 2>/dev/null || echo 80)
  fi
  cmake --build "$dir" --target "$@" -j "$jobs" 2>&1 |
    show_build_progress "$script: building $what in ${dir#"$root"/}" "$tty" "$columns" >&2
}

# show_build_progress HEADING TTY COLUMNS: the filter of build_targets. It is bash's own read,
# which takes a pipe a line at a time, so each step shows the moment ninja reports it (awk
# reads a pipe in blocks of kilobytes, which held a first build's steps back for a minute).
show_build_progress() {
  local heading=$1 tty=$2 columns=$3 said=0 status=0 line
  local step='^\[[0-9]+/[0-9]+\] ' recheck='^\[[0-9]+/[0-9]+\] Re-checking globbed directories\.\.\.$'
  while IFS= read -r line || [[ -n "$line" ]]; do
    if [[ "$line" =~ $recheck || "$line" == "ninja: no work to do." ]]; then
      continue
    fi
    if [[ $said -eq 0 ]]; then
      printf '%s\n' "$heading"
      said=1
    fi
    if [[ $tty -eq 1 && "$line" =~ $step ]]; then
      printf '\r\033[K%s' "${line:0:columns-1}"
      status=1
      continue
    fi
    if [[ $status -eq 1 ]]; then
      printf '\n'
    fi
    status=0
    printf '%s\n' "$line"
  done
  if [[ $status -eq 1 ]]; then
    printf '\n'
  fi
}
