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
# Every test executable carries velcore's line tables: some 70 MB each and
# 9 GB for the suite uncompressed, enough to fill the shared build disk. Stored
# compressed they take half; gdb, addr2line and the sanitizers' symbolizer read
# compressed sections.
add_link_options(-Wl,--compress-debug-sections=zlib)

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
#
# The batch files are our own rather than CMake's unity build: CMake's name
# each file by its absolute path, so a clone in another folder has batches of
# other text and the compiler cache misses every one of them. Ours include each
# file by its path relative to the batch, which is the same in every clone
# whose build folder lies where this one's does.
option(VEL_UNITY_BUILD "Compile the libraries' files in batches" ON)
function(vel_unity_build target)
  if(NOT VEL_UNITY_BUILD)
    return()
  endif()
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_dir ${target} SOURCE_DIR)
  get_target_property(_bin ${target} BINARY_DIR)
  set(_batch_dir "${_bin}/${target}_batches")
  set(_by_folder "")
  foreach(_s IN LISTS _sources)
    if(NOT _s MATCHES "\\.cpp$" OR _s MATCHES "^\\$<")
      continue()
    endif()
    get_filename_component(_abs "${_s}" ABSOLUTE BASE_DIR "${_dir}")
    # Files that ask to stay out, or that are compiled with settings of their
    # own, which a batch would not carry, keep their own translation unit.
    set(_own FALSE)
    foreach(_p SKIP_UNITY_BUILD_INCLUSION COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(_v "${_abs}" TARGET_DIRECTORY ${target} ${_p})
      if(_v)
        set(_own TRUE)
      endif()
    endforeach()
    if(_own)
      continue()
    endif()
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
  set(_batches "")
  foreach(_key IN LISTS _by_folder)
    list(SORT _files_${_key})
    set(_i 0)
    foreach(_f IN LISTS _files_${_key})
      math(EXPR _chunk "${_i} / 8")
      set(_batch "${_batch_dir}/${_key}_${_chunk}.cpp")
      if(NOT _batch IN_LIST _batches)
        list(APPEND _batches "${_batch}")
        set(_text_${_key}_${_chunk} "// Generated: one batch of ${target}'s files.\n")
      endif()
      file(RELATIVE_PATH _inc "${_batch_dir}" "${_f}")
      string(APPEND _text_${_key}_${_chunk} "#include \"${_inc}\"\n")
      # Still a source of the target, so moc and the generating commands see
      # it, but compiled only through its batch.
      set_source_files_properties("${_f}" TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
      math(EXPR _i "${_i} + 1")
    endforeach()
  endforeach()
  foreach(_batch IN LISTS _batches)
    get_filename_component(_name "${_batch}" NAME_WE)
    # Rewritten only when the text changes, so a new configure run rebuilds nothing.
    file(CONFIGURE OUTPUT "${_batch}" CONTENT "${_text_${_name}}" @ONLY)
  endforeach()
  target_sources(${target} PRIVATE ${_batches})
  # GCC flags a type from a file's anonymous namespace held in a coroutine
  # frame once that file is included into a batch; each file still keeps
  # its helpers to itself.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

# Qt's code generators, qmlcachegen and moc, run through a wrapper that keeps
# their output by content in the compiler cache's folder
# (vel_toolcache.py.in), so a fresh clone neither runs them nor compiles
# their output again; qmlcachegen's output is also made the same on every
# run and in every clone.
set(VEL_TOOLCACHE_KB 262144 CACHE STRING
    "Size in KiB past which each generator's cache drops its least recently used entries")

# Gives `target`'s QML files the wrapped qmlcachegen. Call before
# qt_add_qml_module: the tool is chosen as its files are added.
function(vel_stable_qmlcachegen target)
  set(_wrapper "${CMAKE_BINARY_DIR}/vel-qmlcachegen")
  vel_configure_toolcache("${_wrapper}" qmlcachegen "${VEL_CCACHE_BASEDIR}")
  if(EXISTS "${_wrapper}")
    set_target_properties(${target} PROPERTIES QT_QMLCACHEGEN_EXECUTABLE "${_wrapper}")
  endif()
endfunction()

# Gives every target below `dir` that runs moc the wrapped moc. Call once all
# targets are made.
function(vel_cached_moc dir)
  set(_wrapper "${CMAKE_BINARY_DIR}/vel-moc")
  if(dir STREQUAL CMAKE_SOURCE_DIR)
    vel_configure_toolcache("${_wrapper}" moc "${VEL_CCACHE_BASEDIR}")
  endif()
  if(NOT EXISTS "${_wrapper}")
    return()
  endif()
  get_property(_targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_t IN LISTS _targets)
    get_target_property(_automoc ${_t} AUTOMOC)
    get_target_property(_moc ${_t} AUTOMOC_EXECUTABLE)
    if(_automoc AND NOT _moc)
      set_target_properties(${_t} PROPERTIES AUTOMOC_EXECUTABLE "${_wrapper}")
    endif()
  endforeach()
  get_property(_subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(_d IN LISTS _subdirs)
    vel_cached_moc("${_d}")
  endforeach()
endfunction()

# Writes the wrapper of `kind` (qmlcachegen or moc) to `path`, with `base` as
# the folder whose paths its cache holds relative; writes nothing without
# that tool.
function(vel_configure_toolcache path kind base)
  get_target_property(VEL_TOOLCACHE_TOOL Qt6::${kind} IMPORTED_LOCATION)
  if(NOT VEL_TOOLCACHE_TOOL)
    get_target_property(VEL_TOOLCACHE_TOOL Qt6::${kind} IMPORTED_LOCATION_NONE)
  endif()
  if(NOT VEL_TOOLCACHE_TOOL)
    return()
  endif()
  # The interpreter itself rather than a launcher script in front of it: the
  # wrapper runs once for every generated file.
  if(NOT VEL_TOOLCACHE_PYTHON_OF STREQUAL Python3_EXECUTABLE)
    execute_process(COMMAND "${Python3_EXECUTABLE}" -c "import sys; print(sys.executable)"
                    OUTPUT_VARIABLE _python OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0 OR NOT EXISTS "${_python}")
      set(_python "${Python3_EXECUTABLE}")
    endif()
    set(VEL_TOOLCACHE_PYTHON "${_python}" CACHE INTERNAL "")
    set(VEL_TOOLCACHE_PYTHON_OF "${Python3_EXECUTABLE}" CACHE INTERNAL "")
  endif()
  set(VEL_TOOLCACHE_KIND ${kind})
  set(VEL_TOOLCACHE_BASEDIR "${base}")
  set(VEL_QT_QML_DIR "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_QML}")
  if(NOT VEL_CCACHE)
    set(VEL_CCACHE "")
  endif()
  configure_file("${PROJECT_SOURCE_DIR}/cmake/vel_toolcache.py.in" "${path}" @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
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
endif()
