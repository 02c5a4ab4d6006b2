# Sourced by the build scripts. When ccache is installed (tools/packages/
# test.list names it; TUFTRUN_CCACHE=0 turns it off), compiles go through it:
# paths are hashed relative to the source tree and the build folder is left
# out of the hash, so a fresh clone in another folder reuses what an earlier
# clone compiled. ccache's own configuration (size, folder) stays the
# machine's.
#   compiler_cache_setup SOURCE_DIR    sets compiler_cache_options (CMake
#                                      options) and exports ccache's settings
compiler_cache_setup() {
  if [ "${TUFTRUN_CCACHE:-1}" = 0 ] || ! command -v ccache >/dev/null; then
    # A tree configured with the cache earlier forgets it.
    compiler_cache_options=(-DCMAKE_CXX_COMPILER_LAUNCHER= -DCMAKE_C_COMPILER_LAUNCHER=)
    return 0
  fi
  # The cache folder is named outright: debhelper gives the package build a
  # HOME of its own, where ccache would otherwise start an empty cache.
  CCACHE_DIR=$(ccache -k cache_dir)
  export CCACHE_DIR CCACHE_BASEDIR="$1" CCACHE_NOHASHDIR=1
  compiler_cache_options=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
}
