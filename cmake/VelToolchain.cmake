# Compile and link settings that decide how long a clean build takes.

# Line tables (-g1) keep file and line in crash backtraces at a quarter of the
# object size of full debug information; full variable information is a build
# setting away for a debugging session.
set(VEL_DEBUG_INFO "lines" CACHE STRING "Debug information: lines (-g1), full (-g) or none (-g0)")
set_property(CACHE VEL_DEBUG_INFO PROPERTY STRINGS lines full none)
if(VEL_DEBUG_INFO STREQUAL "lines")
  add_compile_options(-g1)
elseif(VEL_DEBUG_INFO STREQUAL "full")
  add_compile_options(-g)
elseif(VEL_DEBUG_INFO STREQUAL "none")
  add_compile_options(-g0)
else()
  message(FATAL_ERROR "VEL_DEBUG_INFO must be lines, full or none, not ${VEL_DEBUG_INFO}")
endif()

# mold links a test executable against the two static libraries in a fraction
# of a second where GNU ld takes several; GNU ld stays the fallback.
find_program(VEL_MOLD mold)
if(VEL_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# The libraries compile their files in batches: each batch parses the shared
# headers and loads the precompiled header once instead of eight times, which
# halves the libraries' clean build. Batches are cut per area (core/playback,
# features/home, …), so a new file only reshuffles its own area's batches, and
# file-local names only ever meet those of their neighbours. A change to one file recompiles its batch.
option(VEL_UNITY_BUILD "Compile the libraries' files in batches" ON)
function(vel_unity_build target)
  if(NOT VEL_UNITY_BUILD)
    return()
  endif()
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_dir ${target} SOURCE_DIR)
  set(_by_folder "")
  foreach(_s IN LISTS _sources)
    if(NOT _s MATCHES "\\.cpp$" OR _s MATCHES "^\\$<")
      continue()
    endif()
    get_filename_component(_abs "${_s}" ABSOLUTE BASE_DIR "${_dir}")
    # The area: the first two folders below src/ (core/playback, features/home)
    # or below the top (tools/service-emulator); generated sources by their
    # folder in the build.
    string(FIND "${_abs}" "${CMAKE_BINARY_DIR}/" _in_build)
    if(_in_build EQUAL 0)
      file(RELATIVE_PATH _rel "${CMAKE_BINARY_DIR}" "${_abs}")
      get_filename_component(_area "gen/${_rel}" DIRECTORY)
    else()
      file(RELATIVE_PATH _rel "${CMAKE_SOURCE_DIR}" "${_abs}")
      if(_rel MATCHES "^src/([^/]+/[^/]+)/")
        set(_area "${CMAKE_MATCH_1}")
      elseif(_rel MATCHES "^([^/]+/[^/]+)/")
        set(_area "${CMAKE_MATCH_1}")
      else()
        get_filename_component(_area "${_rel}" DIRECTORY)
      endif()
    endif()
    string(MAKE_C_IDENTIFIER "${_area}" _key)
    list(APPEND _files_${_key} "${_abs}")
    list(APPEND _by_folder ${_key})
  endforeach()
  list(REMOVE_DUPLICATES _by_folder)
  foreach(_key IN LISTS _by_folder)
    list(SORT _files_${_key})
    set(_i 0)
    foreach(_f IN LISTS _files_${_key})
      math(EXPR _chunk "${_i} / 8")
      set_source_files_properties("${_f}" TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${_key}_${_chunk}")
      math(EXPR _i "${_i} + 1")
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # GCC flags a type from a file's anonymous namespace held in a coroutine
  # frame once that file is included into a batch; each file still keeps
  # its helpers to itself.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

# A build of everything (libraries, app, emulator, tests) under the compiler's
# sanitizers, for scripts/sanitize. Frame pointers keep the reports' stacks
# whole; undefined behaviour stops the process instead of printing and going
# on, so it fails the test that met it.
set(VEL_SANITIZE "" CACHE STRING "Sanitizers of the whole build, e.g. address,undefined (empty: none)")
if(VEL_SANITIZE)
  string(REPLACE "," ";" _sanitizers "${VEL_SANITIZE}")
  foreach(_s IN LISTS _sanitizers)
    if(NOT _s MATCHES "^(address|undefined|leak)$")
      message(FATAL_ERROR "VEL_SANITIZE takes address, undefined and leak, not \"${_s}\"")
    endif()
  endforeach()
  list(JOIN _sanitizers "," _sanitize_flag)
  set(_sanitize_options -fsanitize=${_sanitize_flag} -fno-omit-frame-pointer)
  if("undefined" IN_LIST _sanitizers)
    list(APPEND _sanitize_options -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${_sanitize_options})
  add_link_options(${_sanitize_options})
  # Sanitized test executables take about 200 MB each, the suite some 30 GB;
  # their line tables are stored compressed to spare a shared disk. The
  # reports' symbolizer and gdb read compressed sections.
  add_link_options(-Wl,--compress-debug-sections=zlib)
endif()
