# Cardmill's window (Qt Widgets) and its program.
set(CMAKE_AUTOMOC ON)

add_library(cardmill_window
  ${CMAKE_CURRENT_LIST_DIR}/Unit1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gauge.cc)
target_link_libraries(cardmill_window PUBLIC convert_core platform desktop settings)

add_executable(cardmill ${CMAKE_CURRENT_LIST_DIR}/cardmill_main.cc)
target_link_libraries(cardmill PRIVATE cardmill_window)

if(QUILLANE_TESTS)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  quillane_add_test(NAME cardmill_window_tests
    SOURCES ${CMAKE_SOURCE_DIR}/desktop/tests/qt_test_main.cc
            ${CMAKE_CURRENT_LIST_DIR}/tests/window_test.cc
    LIBS cardmill_window Qt6::Test)
endif()
