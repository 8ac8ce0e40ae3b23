# orvik_add_library(<name> [LIBS <targets>...])
# One static library per subsystem folder; sources are the .cpp/.h files of the
# folder and of its concern sub-folders.
function(orvik_add_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${ORVIK_SRC_ROOT})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# orvik_add_qt_test(<name> SOURCES <files>... [LIBS <targets>...])
# One Qt Test executable, registered with CTest, run on the offscreen platform
# (and with the sanitizer options when ORVIK_SANITIZE is on).
function(orvik_add_qt_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${ORVIK_TEST_ENVIRONMENT}"
    TIMEOUT 120)
endfunction()

# orvik_add_test_folder(<prefix> LIBS <targets>...)
# Every tst_*.cpp of the current folder becomes its own test executable.
function(orvik_add_test_folder prefix)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(_file ${_tests})
    get_filename_component(_base ${_file} NAME_WE)
    orvik_add_qt_test(${prefix}_${_base} SOURCES ${_file} LIBS ${ARG_LIBS})
  endforeach()
endfunction()
