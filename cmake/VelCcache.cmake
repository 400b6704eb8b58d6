# ccache with precompiled headers needs the pch sloppiness. Paths under the
# base dir are hashed relative to the build folder, so a fresh clone, or a
# second build folder placed like the first, hits the cache. The base dir is
# the nearest folder holding both the sources and the build, so an out-of-tree
# build folder is covered too.
find_program(VEL_CCACHE ccache)
set(VEL_CCACHE_BASEDIR "${CMAKE_SOURCE_DIR}")
while(NOT VEL_CCACHE_BASEDIR STREQUAL "/")
  string(FIND "${CMAKE_BINARY_DIR}/" "${VEL_CCACHE_BASEDIR}/" _at)
  if(_at EQUAL 0)
    break()
  endif()
  get_filename_component(VEL_CCACHE_BASEDIR "${VEL_CCACHE_BASEDIR}" DIRECTORY)
endwhile()
if(VEL_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      CCACHE_BASEDIR=${VEL_CCACHE_BASEDIR}
      CCACHE_NOHASHDIR=1
      ${VEL_CCACHE})
endif()
