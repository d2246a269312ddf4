# startup_data_tests: torvin_add_test(startup_data_tests SOURCES ...)
