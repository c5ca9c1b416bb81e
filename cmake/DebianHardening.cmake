# The hardening flags Debian builds its packages with (stack protector, FORTIFY,
# format checks, RELRO with immediate binding), as dpkg-buildflags gives them for
# hardening=+all. They apply to every target of this build, so that the programs
# in the package are hardened. The sanitizer and fuzz builds turn them off:
# FORTIFY does not mix with their instrumentation.
option(QUILLANE_HARDENING "Build with Debian's hardening flags (dpkg-buildflags)" ON)

if(QUILLANE_HARDENING)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT DPKG_BUILDFLAGS)
    message(STATUS "dpkg-buildflags not found: building without Debian's hardening flags")
    return()
  endif()
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(debian_${kind} ${flags})
  endforeach()
  # FORTIFY needs optimisation: a debug build would warn on every file.
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    string(REGEX REPLACE "-D_FORTIFY_SOURCE=[0-9]" "" debian_CPPFLAGS "${debian_CPPFLAGS}")
  endif()
  string(APPEND CMAKE_CXX_FLAGS " ${debian_CPPFLAGS} ${debian_CXXFLAGS}")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " ${debian_LDFLAGS}")
  string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${debian_LDFLAGS}")
endif()
