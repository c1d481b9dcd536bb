# railvox_test(NAME SOURCES ... LIBS ... [LABELS ...])
# One test executable = one CTest entry. Every test gets its own settings folder
# and home, so no test reads or writes the developer's real settings, and runs
# with Qt's offscreen platform. Tests labelled "concurrency" are also collected
# into the target `concurrency_tests`, which the ThreadSanitizer pass builds.
add_custom_target(concurrency_tests)

function(railvox_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  add_test(NAME ${name} COMMAND ${name})
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  file(MAKE_DIRECTORY ${home}/config ${home}/runtime)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${T_LABELS}"
    TIMEOUT ${T_TIMEOUT}
    WORKING_DIRECTORY ${home}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${home};XDG_CONFIG_HOME=${home}/config;XDG_RUNTIME_DIR=${home}/runtime;RAILVOX_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data")
  if("concurrency" IN_LIST T_LABELS)
    add_dependencies(concurrency_tests ${name})
  endif()
endfunction()
