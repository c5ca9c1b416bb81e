# The conversion core: KVTML files to fiches, with the accent repair table.
add_library(convert_core
  ${CMAKE_CURRENT_LIST_DIR}/accent_table.cc
  ${CMAKE_CURRENT_LIST_DIR}/kvtml_folder.cc
  ${CMAKE_CURRENT_LIST_DIR}/kvtml_lines.cc
  ${CMAKE_CURRENT_LIST_DIR}/new_file.cc)
target_link_libraries(convert_core PUBLIC fiche kvtml2_reader)

target_link_libraries(quillane PRIVATE convert_core)

if(QUILLANE_TESTS)
  quillane_add_test(NAME convert_core_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/accent_table_test.cc
            ${CMAKE_CURRENT_LIST_DIR}/tests/kvtml_folder_test.cc
            ${CMAKE_CURRENT_LIST_DIR}/tests/kvtml_lines_test.cc
            ${CMAKE_CURRENT_LIST_DIR}/tests/new_file_test.cc
    LIBS convert_core)
endif()

if(QUILLANE_TESTS AND TARGET search_core)
  # The command runs in the test process; the search core reads what it wrote.
  quillane_add_test(NAME convert_command_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/convert_command_test.cc
            ${CMAKE_SOURCE_DIR}/cli/arguments.cc
            ${CMAKE_SOURCE_DIR}/cli/convert_command.cc
    LIBS convert_core search_core settings)
endif()
