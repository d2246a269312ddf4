# start_routine_tests: torvin_add_test(start_routine_tests SOURCES ...)
