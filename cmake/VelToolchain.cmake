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
# halves the libraries' clean build. A change to one file recompiles its batch.
option(VEL_UNITY_BUILD "Compile the libraries' files in batches" ON)
function(vel_unity_build target)
  if(VEL_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # GCC flags a type from a file's anonymous namespace held in a coroutine
    # frame once that file is included into a batch; each file still keeps
    # its helpers to itself.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
