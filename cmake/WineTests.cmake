# Registers test programs with ctest, each run under Wine in a 64-bit and a 32-bit prefix.
set(TN_PREFIX_ROOT ${CMAKE_BINARY_DIR}/wine CACHE PATH "Where the tests' Wine prefixes live")
set(TN_WINE_SCRIPTS ${CMAKE_SOURCE_DIR}/tests/wine)
set(TN_ARCHES win64 win32)

foreach(arch ${TN_ARCHES})
  add_test(NAME prefix.template.${arch}
           COMMAND bash ${TN_WINE_SCRIPTS}/prefix.sh template ${arch} ${TN_PREFIX_ROOT})
  set_tests_properties(prefix.template.${arch} PROPERTIES FIXTURES_SETUP template_${arch} TIMEOUT 600)
  add_test(NAME prefix.shared.${arch}
           COMMAND bash ${TN_WINE_SCRIPTS}/prefix.sh shared ${arch} ${TN_PREFIX_ROOT})
  set_tests_properties(prefix.shared.${arch} PROPERTIES FIXTURES_SETUP shared_${arch}
                       FIXTURES_REQUIRED template_${arch} TIMEOUT 300)
  add_test(NAME prefix.stop.${arch}
           COMMAND bash ${TN_WINE_SCRIPTS}/prefix.sh stop ${arch} ${TN_PREFIX_ROOT})
  set_tests_properties(prefix.stop.${arch} PROPERTIES FIXTURES_CLEANUP shared_${arch})
  # Copies share files with the template: after the last test of the arch, the template must be unchanged.
  add_test(NAME prefix.check.${arch}
           COMMAND bash ${TN_WINE_SCRIPTS}/prefix.sh check ${arch} ${TN_PREFIX_ROOT})
  set_tests_properties(prefix.check.${arch} PROPERTIES FIXTURES_CLEANUP "template_${arch};shared_${arch}" TIMEOUT 300)
endforeach()

# tn_add_wine_test(TARGET MODE [ARGS...]): MODE shared (unit tests) or private (a prefix of its own).
function(tn_add_wine_test target mode)
  foreach(arch ${TN_ARCHES})
    set(name ${target}.${arch})
    add_test(NAME ${name}
             COMMAND bash ${TN_WINE_SCRIPTS}/run-test.sh ${arch} ${mode} ${name} ${TN_PREFIX_ROOT}
                     $<TARGET_FILE:${target}> ${ARGN})
    if(mode STREQUAL shared)
      set(fixture shared_${arch})
    else()
      set(fixture template_${arch})
    endif()
    set_tests_properties(${name} PROPERTIES
      FIXTURES_REQUIRED ${fixture}
      TIMEOUT 900
      ENVIRONMENT "TN_INSTALLER=$<TARGET_FILE:TnSshServer-Inst>;TN_BIN_DIR=${CMAKE_BINARY_DIR};TN_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  endforeach()
endfunction()

# tn_add_wine_test_on_screen(TARGET SCREEN FILTER): TARGET's tests matching the GoogleTest FILTER once more in a
# private prefix whose virtual display has SCREEN (WIDTHxHEIGHTxDEPTH), as TARGET_WIDTHxHEIGHT.ARCH.
function(tn_add_wine_test_on_screen target screen filter)
  string(REGEX REPLACE "x[0-9]+$" "" size ${screen})
  foreach(arch ${TN_ARCHES})
    set(name ${target}_${size}.${arch})
    add_test(NAME ${name}
             COMMAND bash ${TN_WINE_SCRIPTS}/run-test.sh ${arch} private ${name} ${TN_PREFIX_ROOT}
                     $<TARGET_FILE:${target}>)
    set_tests_properties(${name} PROPERTIES
      FIXTURES_REQUIRED template_${arch}
      TIMEOUT 900
      ENVIRONMENT "TN_INSTALLER=$<TARGET_FILE:TnSshServer-Inst>;TN_BIN_DIR=${CMAKE_BINARY_DIR};TN_SOURCE_DIR=${CMAKE_SOURCE_DIR};TN_XVFB_SCREEN=${screen};GTEST_FILTER=${filter}")
  endforeach()
endfunction()

# tn_label_wine_test(TARGET LABEL...): labels both prefixes' tests of a program (wine-timing: the one
# label scripts/test.sh retries after a failure, loudly).
function(tn_label_wine_test target)
  foreach(arch ${TN_ARCHES})
    set_property(TEST ${target}.${arch} APPEND PROPERTY LABELS ${ARGN})
  endforeach()
endfunction()

# Fixture programs and tools the tests start: all in one folder, TN_BIN_DIR\testbin (TestEnv::TestProgram).
set(TN_TEST_PROGRAM_DIR ${CMAKE_BINARY_DIR}/testbin)
function(tn_test_program target)
  tn_console_exe(${target})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TN_TEST_PROGRAM_DIR})
endfunction()
