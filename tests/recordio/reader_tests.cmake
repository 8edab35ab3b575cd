add_executable(recordio_reader_tests NumberConversionTest.cpp FreeFormReaderTest.cpp ReaderScanModeTest.cpp)
target_link_libraries(recordio_reader_tests PRIVATE shipmatch_recordio shipmatch_test_support GTest::gtest_main)
gtest_discover_tests(recordio_reader_tests DISCOVERY_TIMEOUT 60)
# Once more with the byte-at-a-time reader alone, whatever the processor has.
gtest_discover_tests(recordio_reader_tests DISCOVERY_TIMEOUT 60 TEST_SUFFIX .scalar
                     PROPERTIES ENVIRONMENT SHIPMATCH_READER_SCAN=scalar)
