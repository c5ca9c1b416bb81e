# Lexifind's window (Qt Widgets) and its program.
set(CMAKE_AUTOMOC ON)

add_library(lexifind_window Unit1.cpp)
target_link_libraries(lexifind_window PUBLIC search_core desktop settings)

add_executable(lexifind lexifind_main.cc)
target_link_libraries(lexifind PRIVATE lexifind_window)

if(QUILLANE_TESTS)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  quillane_add_test(NAME lexifind_window_tests
    SOURCES ${CMAKE_SOURCE_DIR}/desktop/tests/qt_test_main.cc tests/window_test.cc
    LIBS lexifind_window Qt6::Test)
endif()

# Draws the window into PNG files for the README (run under xvfb-run).
add_executable(lexifind_screenshots tests/window_screenshots.cc)
target_link_libraries(lexifind_screenshots PRIVATE lexifind_window)
