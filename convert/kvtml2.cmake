# The reader of KVTML version 2 files (XML, parsed with expat).
find_package(EXPAT REQUIRED)

add_library(kvtml2_reader ${CMAKE_CURRENT_LIST_DIR}/kvtml2_reader.cc)
target_link_libraries(kvtml2_reader PUBLIC fiche PRIVATE EXPAT::EXPAT)

if(QUILLANE_TESTS)
  quillane_add_test(NAME kvtml2_reader_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/kvtml2_reader_test.cc
    LIBS kvtml2_reader)
  target_compile_definitions(kvtml2_reader_tests PRIVATE
    KVTML2_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/tests/kvtml2")
endif()
