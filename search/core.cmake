# The platform interfaces (folder listing, starting programs) with their POSIX
# implementations; shared with Cardmill. No Qt.
if(NOT TARGET platform)
  add_library(platform
    ${CMAKE_SOURCE_DIR}/platform/folder_lister.cc
    ${CMAKE_SOURCE_DIR}/platform/launcher.cc)
  target_link_libraries(platform PUBLIC fiche)
endif()

# The Lexifind search core: folder walk, matching, result list, opening a fiche.
add_library(search_core
  fiche_matcher.cc
  folder_walk.cc
  open_result_fiche.cc
  result_list.cc
  search_fiches.cc)
find_package(Threads REQUIRED)
target_link_libraries(search_core PUBLIC fiche platform Threads::Threads)

target_link_libraries(quillane PRIVATE search_core)

if(QUILLANE_TESTS)
  quillane_add_test(NAME search_core_tests
    SOURCES tests/fiche_matcher_test.cc tests/folder_walk_test.cc tests/search_fiches_test.cc
            tests/result_list_test.cc tests/open_result_fiche_test.cc
            tests/posix_folder_lister_test.cc
    LIBS search_core)
  # Runs the built tool, each time with its own settings folder.
  quillane_add_test(NAME search_command_tests SOURCES tests/search_command_test.cc)
  add_dependencies(search_command_tests quillane)
  target_compile_definitions(search_command_tests PRIVATE
    QUILLANE_BINARY="$<TARGET_FILE:quillane>" QUILLANE_SAMPLE_FICHES="${QUILLANE_SAMPLE_FICHES}")
endif()
