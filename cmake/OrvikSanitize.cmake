# ORVIK_SANITIZE: AddressSanitizer and UndefinedBehaviorSanitizer on every target
# of this project, so that a memory fault, a leak or undefined behaviour fails the
# test that hits it instead of passing by luck.
option(ORVIK_SANITIZE "Build and test with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

set(ORVIK_TEST_ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

if(ORVIK_SANITIZE)
  set(_flags -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${_flags})
  add_link_options(${_flags})
  # Line tables are all a report needs for file:line, inlined frames included;
  # full debug information made every test executable twice as big.
  add_compile_options(-g1)
  # Leaks are checked too: the few that Qt and fontconfig keep on purpose are
  # suppressed by name in lsan.supp, so a leak of ours still fails its test.
  list(APPEND ORVIK_TEST_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_string_checks=1"
    "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

  # The sanitized suite proves nothing if the sanitizers are not really there:
  # one deliberate fault of each kind must be reported (and stop the program).
  if(BUILD_TESTING)
    add_executable(orvik_sanitizer_selfcheck ${CMAKE_CURRENT_LIST_DIR}/SanitizerSelfCheck.cpp)
    foreach(_case use-after-free:heap-use-after-free
                  signed-overflow:signed\ integer\ overflow
                  leak:detected\ memory\ leaks)
      string(REPLACE ":" ";" _case "${_case}")
      list(GET _case 0 _fault)
      list(GET _case 1 _report)
      add_test(NAME sanitizer_reports_${_fault} COMMAND orvik_sanitizer_selfcheck ${_fault})
      set_tests_properties(sanitizer_reports_${_fault} PROPERTIES
        ENVIRONMENT "${ORVIK_TEST_ENVIRONMENT}"
        PASS_REGULAR_EXPRESSION "${_report}"
        FAIL_REGULAR_EXPRESSION "not stopped")
    endforeach()
  endif()
endif()
