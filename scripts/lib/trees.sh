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

release_args=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ -DTOTTERMERE_TESTS=levels
              "${unity_args[@]}")
test_args=(-DCMAKE_BUILD_TYPE=Debug -DTOTTERMERE_SANITIZE=ON -DCMAKE_CXX_COMPILER=clang++
           -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only -DTOTTERMERE_TESTS=code
           -DTOTTERMERE_BENCHMARKS=OFF "${unity_args[@]}")

# configure_tree DIR ARGS...: configures DIR with Ninja unless it already is, with the same
# arguments (a tree that is configured builds on as it is: `cmake --build` re-runs CMake
# itself when a CMakeLists.txt changes). A tree configured otherwise, or by another
# generator, is configured afresh; its objects are kept where their commands still match.
configure_tree() {
  local dir=$1
  shift
  local args=(-G Ninja "$@")
  if command -v ccache >/dev/null; then
    # Precompiled headers are cached only with these sloppinesses.
    args+=("-DCMAKE_CXX_COMPILER_LAUNCHER=env;CCACHE_SLOPPINESS=pch_defines,time_macros;ccache")
  fi
  local stamp="$dir/.configured-with"
  if [[ -f "$dir/CMakeCache.txt" && -f "$stamp" && "$(cat "$stamp")" == "${args[*]}" ]]; then
    return 0
  fi
  echo "$script: configuring ${dir#"$root"/}" >&2
  rm -rf "$dir/CMakeCache.txt" "$dir"/CMakeFiles/[0-9]*
  cmake -S "$root" -B "$dir" "${args[@]}" >/dev/null
  printf '%s' "${args[*]}" >"$stamp"
}

# build_targets DIR WHAT TARGET...: brings the targets of a configured tree up to date. When
# there is nothing to do it says nothing; otherwise it names WHAT it builds (and that a first
# build, one without the first target's program in bin/ yet, takes a few minutes) and shows
# the build's own progress: one line that counts the steps in a terminal, a line per step
# elsewhere. All of it goes to stderr, so a program started afterwards has stdout to itself.
build_targets() {
  local dir=$1 what=$2
  shift 2
  if ninja -C "$dir" -n "$@" 2>/dev/null | grep -qx 'ninja: no work to do.'; then
    return 0
  fi
  if [[ ! -e "$dir/bin/$1" ]]; then
    echo "$script: building $what in ${dir#"$root"/}; the first build takes a few minutes" >&2
  else
    echo "$script: building $what in ${dir#"$root"/}" >&2
  fi
  cmake --build "$dir" --target "$@" -j "$jobs" >&2
}
