# ccache with precompiled headers needs the pch sloppiness; the base dir keeps
# hits across checkouts in different folders (CI clones elsewhere).
find_program(VEL_CCACHE ccache)
if(VEL_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
      CCACHE_NOHASHDIR=1
      ${VEL_CCACHE})
endif()
