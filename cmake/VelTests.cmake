# Test code is compiled for the compiler's speed, not the program's: -Og keeps
# line tables useful and compiles a third faster than -O2. The code under test
# in velcore and velui keeps the optimisation level of the build.
function(vel_test_compile_options target)
  target_compile_options(${target} PRIVATE -Og)
endfunction()

# A test's time limit is given for an idle machine; the suite must also pass on
# two cores shared with eight busy processes, where everything runs several
# times slower, so every limit is stretched by this factor.
set(VEL_TEST_TIMEOUT_FACTOR 5 CACHE STRING "Stretch of every test's time limit")

function(vel_test_timeout name seconds)
  math(EXPR stretched "${seconds} * ${VEL_TEST_TIMEOUT_FACTOR}")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${stretched})
endfunction()

# vel_add_test(NAME SOURCES ... [QUICK] [XVFB] [NO_TEST] [LIBS ...] [TIMEOUT s])
# NO_TEST builds the executable only, for a caller that adds its own entries.
# One QtTest executable per area. Logic tests run offscreen; tests that need
# OpenGL run under xvfb-run and take the xvfb lock so two never start at once.
function(vel_add_test name)
  cmake_parse_arguments(T "QUICK;XVFB;NO_TEST" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  qt_add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE vel_test_support vel_test_app_routes Qt6::Test ${T_LIBS})
  vel_test_compile_options(${name})
  # Every test file includes its own moc output, so the generated
  # mocs_compilation.cpp is empty: loading a precompiled header of a few
  # hundred megabytes for it would cost more than the file.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
    TARGET_DIRECTORY ${name} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  if(T_QUICK)
    target_link_libraries(${name} PRIVATE velui veluiplugin Qt6::QuickTest)
    target_precompile_headers(${name} REUSE_FROM vel_test_pch_ui)
  else()
    target_precompile_headers(${name} REUSE_FROM vel_test_pch)
  endif()
  vel_target_warnings(${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # Sanitized code runs two to three times slower; the limit only catches a hang.
  if(VEL_SANITIZE)
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
  endif()
  if(T_NO_TEST)
    return()
  endif()
  if(T_XVFB)
    add_test(NAME ${name} COMMAND xvfb-run -a -s "-screen 0 1280x800x24" $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK xvfb
      ENVIRONMENT "QT_QUICK_BACKEND=rhi;QSG_RHI_BACKEND=opengl;VEL_TEST_NO_OFFSCREEN=1")
  else()
    add_test(NAME ${name} COMMAND $<TARGET_FILE:${name}>)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  vel_test_timeout(${name} ${T_TIMEOUT})
endfunction()
