# Installing like a Linux desktop program: install rules (GNUInstallDirs), desktop
# entries, icons, the fiche MIME type, AppStream metadata, and the Debian package that
# CPack builds (`make package`). Each program is installed only when its target exists,
# so this file works whatever programs the build holds.
include(GNUInstallDirs)

set(QUILLANE_RELEASE_DATE 2026-12-15)  # of this version, for the AppStream release
set(QUILLANE_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(QUILLANE_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
# Lexifind finds its default folder from its own place: <bin>/../share/quillane/fiches.
set(QUILLANE_FICHES_DIR ${CMAKE_INSTALL_DATADIR}/quillane/fiches)
set(QUILLANE_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/quillane)
set(QUILLANE_ICON_SIZES 16 24 32 48 64 128 256)

# Paths below the prefix that an install must hold; the package test checks them.
set(quillane_installed_files)

if(TARGET quillane)
  install(TARGETS quillane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(APPEND quillane_installed_files ${CMAKE_INSTALL_BINDIR}/quillane)
endif()

# The hidden folder .cache goes too: it shows that a search skips hidden folders.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/samples/fiches/ DESTINATION ${QUILLANE_FICHES_DIR})
list(APPEND quillane_installed_files
  ${QUILLANE_FICHES_DIR}/animaux.fic ${QUILLANE_FICHES_DIR}/.cache/cache.fic)

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${QUILLANE_DOC_DIR})
list(APPEND quillane_installed_files ${QUILLANE_DOC_DIR}/README.md)
if(EXISTS ${CMAKE_SOURCE_DIR}/LICENSE)
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${QUILLANE_DOC_DIR})
  list(APPEND quillane_installed_files ${QUILLANE_DOC_DIR}/LICENSE)
endif()

install(FILES ${QUILLANE_PACKAGING_DIR}/quillane-fiche.xml
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages RENAME quillane.xml)
list(APPEND quillane_installed_files ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages/quillane.xml)

# A window program: its binary, desktop entry, AppStream metadata (component
# org.zephyl.<name>) and icons: the SVG of desktop/icons, plus PNG sizes drawn from it.
function(quillane_install_window_program name)
  if(NOT TARGET ${name})
    return()
  endif()
  set(files ${quillane_installed_files})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(APPEND files ${CMAKE_INSTALL_BINDIR}/${name})

  install(FILES ${QUILLANE_PACKAGING_DIR}/${name}.desktop
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
  list(APPEND files ${CMAKE_INSTALL_DATAROOTDIR}/applications/${name}.desktop)

  install(FILES ${QUILLANE_PACKAGING_OUT}/org.zephyl.${name}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
  list(APPEND files ${CMAKE_INSTALL_DATAROOTDIR}/metainfo/org.zephyl.${name}.metainfo.xml)

  set(svg ${CMAKE_SOURCE_DIR}/desktop/icons/${name}.svg)
  set(icons ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor)
  install(FILES ${svg} DESTINATION ${icons}/scalable/apps)
  list(APPEND files ${icons}/scalable/apps/${name}.svg)
  if(NOT TARGET render_icon)
    add_executable(render_icon ${QUILLANE_PACKAGING_DIR}/render_icon.cc)
    target_link_libraries(render_icon PRIVATE Qt6::Gui Qt6::Svg)
    set_target_properties(render_icon PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUILLANE_PACKAGING_OUT})
  endif()
  set(pngs)
  foreach(size IN LISTS QUILLANE_ICON_SIZES)
    set(png ${QUILLANE_PACKAGING_OUT}/icons/${size}x${size}/${name}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${QUILLANE_PACKAGING_OUT}/icons/${size}x${size}
      COMMAND render_icon ${svg} ${size} ${png}
      DEPENDS render_icon ${svg}
      COMMENT "Drawing the ${size}x${size} icon of ${name}"
      VERBATIM)
    install(FILES ${png} DESTINATION ${icons}/${size}x${size}/apps)
    list(APPEND pngs ${png})
    list(APPEND files ${icons}/${size}x${size}/apps/${name}.png)
  endforeach()
  add_custom_target(${name}_icons ALL DEPENDS ${pngs})
  set(quillane_installed_files ${files} PARENT_SCOPE)
endfunction()

set(QUILLANE_WINDOW_PROGRAMS lexifind cardmill)
foreach(name IN LISTS QUILLANE_WINDOW_PROGRAMS)
  configure_file(${QUILLANE_PACKAGING_DIR}/org.zephyl.${name}.metainfo.xml.in
    ${QUILLANE_PACKAGING_OUT}/org.zephyl.${name}.metainfo.xml @ONLY)
  quillane_install_window_program(${name})
endforeach()

# The Debian package: quillane_<version>_<arch>.deb in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillane)
set(CPACK_PACKAGE_VENDOR Zephyl)
set(CPACK_PACKAGE_CONTACT "Quillane <quillane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "vocabulary fiches: search (Lexifind) and KVTML conversion (Cardmill)")
# Lines of the Debian description (CPack does not wrap them).
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Lexifind searches every vocabulary fiche (.fic file) below a folder for a word,"
  "letter case ignored, and lists each matching entry with its translation, the"
  "title of its fiche and its path. Cardmill converts the KWordQuiz vocabulary"
  "files (KVTML) of a folder into fiches. The quillane command does both from a"
  "terminal. Sample fiches are installed in /usr/share/quillane/fiches.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages, found by dpkg-shlibdeps: ICU, Qt for the windows, and
# libinih1 for the settings.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS xdg-utils)  # opens fiches and the web page
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation2)  # Arial's metrics for the windows
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

if(QUILLANE_TESTS)
  list(JOIN quillane_installed_files "\n" installed_list)
  file(GENERATE OUTPUT ${QUILLANE_PACKAGING_OUT}/installed-files.txt CONTENT "${installed_list}\n")
  add_test(NAME package_install
    COMMAND ${QUILLANE_PACKAGING_DIR}/test-package.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR}
            ${PROJECT_VERSION} ${QUILLANE_PACKAGING_OUT}/installed-files.txt)
  set_tests_properties(package_install PROPERTIES
    ENVIRONMENT "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config;LC_ALL=C.UTF-8")

  # The desktop's own validators (scripts/install-deps.sh installs them).
  set(desktop_entries ${QUILLANE_WINDOW_PROGRAMS})
  list(TRANSFORM desktop_entries REPLACE "(.+)" "${QUILLANE_PACKAGING_DIR}/\\1.desktop")
  set(metainfo ${QUILLANE_WINDOW_PROGRAMS})
  list(TRANSFORM metainfo REPLACE "(.+)" "${QUILLANE_PACKAGING_OUT}/org.zephyl.\\1.metainfo.xml")
  find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
  if(DESKTOP_FILE_VALIDATE)
    add_test(NAME desktop_entries_valid COMMAND ${DESKTOP_FILE_VALIDATE} ${desktop_entries})
  endif()
  find_program(APPSTREAMCLI appstreamcli)
  if(APPSTREAMCLI)
    add_test(NAME appstream_metainfo_valid COMMAND ${APPSTREAMCLI} validate --no-net ${metainfo})
  endif()
endif()
