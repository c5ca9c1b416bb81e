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
