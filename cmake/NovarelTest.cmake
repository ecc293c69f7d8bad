# novarel_add_test(NAME name SOURCES ... [LIBS ...] [GUI] [POSTGRES] [TIMEOUT seconds])
#   One GoogleTest executable; each of its test cases is registered with CTest on its own, so that
#   every case has its own timeout and `ctest -R` runs one.
#   GUI      runs it on Qt's offscreen platform.
#   POSTGRES the cases whose full name holds "Postgre" need the throwaway PostgreSQL cluster of the
#            test run: they wait for it to start and take the cluster's lock (roles are shared by
#            every database of a cluster, so one such case runs at a time). The other cases of the
#            same executable run freely.
include(GoogleTest)

function(novarel_add_test)
  cmake_parse_arguments(T "GUI;POSTGRES" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(T_UNPARSED_ARGUMENTS OR T_KEYWORDS_MISSING_VALUES)
    message(FATAL_ERROR "novarel_add_test(${T_NAME}): unknown or incomplete arguments: "
                        "${T_UNPARSED_ARGUMENTS} ${T_KEYWORDS_MISSING_VALUES}")
  endif()
  if(NOT T_NAME OR NOT T_SOURCES)
    message(FATAL_ERROR "novarel_add_test needs NAME and SOURCES")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()

  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set(env
    "NOVAREL_TEST_PGDIR=${CMAKE_BINARY_DIR}/pgtest"
    "NOVAREL_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    "NOVAREL_BINARY_DIR=${CMAKE_BINARY_DIR}"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  if(T_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()

  # The environment rides in front of the command (the case listing gets it too): a list-valued
  # ENVIRONMENT property does not survive the generated test files.
  set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "/usr/bin/env;${env}")

  # Listing the cases runs the executable once after it is built.
  set(common DISCOVERY_TIMEOUT 120 TEST_PREFIX "${T_NAME}:")
  if(T_POSTGRES)
    gtest_discover_tests(${T_NAME} ${common} TEST_FILTER "*Postgre*"
      PROPERTIES TIMEOUT ${T_TIMEOUT}
                 FIXTURES_REQUIRED postgres RESOURCE_LOCK postgres_cluster LABELS postgres)
    gtest_discover_tests(${T_NAME} ${common} TEST_FILTER "-*Postgre*"
      PROPERTIES TIMEOUT ${T_TIMEOUT})
  else()
    gtest_discover_tests(${T_NAME} ${common}
      PROPERTIES TIMEOUT ${T_TIMEOUT})
  endif()
endfunction()
