# Shared by scripts/sanitize.sh and scripts/fuzz.sh (sourced from the
# repository's top folder): the sanitizer builds and their settings.

sanitize_settings="$PWD/scripts/sanitize"

# The settings of an options file as the sanitizers take them: comments and
# blank lines dropped, one colon-separated list.
sanitizer_options() {
  sed -e 's/#.*//' "$sanitize_settings/$1" | xargs | tr ' ' ':'
}

# The tests find their fixtures beside their sources through __FILE__; a
# ccache base_dir would make those names relative to the build folder.
export CCACHE_BASEDIR=

# Configures a clang build with the given sanitizers into a folder of its own
# (once): FOLDER SANITIZERS [CMAKE ARGUMENTS...]. Benchmarks are left out.
configure_sanitized() {
  local folder=$1 sanitizers=$2
  shift 2
  [ -f "$folder/build.ninja" ] && return 0
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S . -B "$folder" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 "${launcher[@]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DKIVO_SANITIZERS="$sanitizers" -DKIVO_BENCHMARKS=OFF "$@"
}

# AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer settings.
export ASAN_OPTIONS="$(sanitizer_options asan.options)"
export UBSAN_OPTIONS="$(sanitizer_options ubsan.options)"
export LSAN_OPTIONS="suppressions=$sanitize_settings/lsan.supp:print_suppressions=0"
# The fuzz targets run no web engine: every check of AddressSanitizer is on,
# and an allocation keeps its whole stack.
fuzz_asan_options="$ASAN_OPTIONS:new_delete_type_mismatch=1:malloc_context_size=30"
