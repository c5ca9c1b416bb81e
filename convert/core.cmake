# The conversion core: KVTML files to fiches, with the accent repair table.
add_library(convert_core
  ${CMAKE_CURRENT_LIST_DIR}/accent_table.cc
  ${CMAKE_CURRENT_LIST_DIR}/kvtml_folder.cc
  ${CMAKE_CURRENT_LIST_DIR}/kvtml_lines.cc
  ${CMAKE_CURRENT_LIST_DIR}/new_file.cc)
target_link_libraries(convert_core PUBLIC fiche)

target_link_libraries(quillane PRIVATE convert_core)
