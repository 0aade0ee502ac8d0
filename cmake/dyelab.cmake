# dyelab_tests(<name> LIBS <libs...>) builds <folder>/tests/*.cpp into one GoogleTest
# executable named <name> and registers it with CTest.
function(dyelab_tests name)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;DYELAB_SOURCE=${CMAKE_SOURCE_DIR};DYELAB_BIN=${CMAKE_BINARY_DIR}/bin;DYELAB_SIM_PACING=off"
    TIMEOUT 900)
endfunction()

# dyelab_program(<name> SOURCES <files...> LIBS <libs...>) builds one program of the family.
function(dyelab_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
endfunction()
