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

# The sample fiches only: the hidden folder .cache of the repository holds a test
# fiche (a search skips hidden folders), not a sample.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/samples/fiches/ DESTINATION ${QUILLANE_FICHES_DIR}
  PATTERN ".*" EXCLUDE)
list(APPEND quillane_installed_files ${QUILLANE_FICHES_DIR}/animaux.fic)

# What builds with the programs for an install: each adds its files to this target.
add_custom_target(programs)
foreach(program quillane lexifind cardmill)
  if(TARGET ${program})
    add_dependencies(programs ${program})
  endif()
endforeach()

# The documents of /usr/share/doc/quillane: this README, the licence in Debian's
# machine-readable copyright format, and the changelog compressed as Debian wants it.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${QUILLANE_DOC_DIR})
list(APPEND quillane_installed_files ${QUILLANE_DOC_DIR}/README.md)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
string(STRIP "${licence}" licence)
string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")  # a blank line is " ."
string(REGEX REPLACE "\n" "\n " licence "${licence}")
configure_file(${QUILLANE_PACKAGING_DIR}/copyright.in ${QUILLANE_PACKAGING_OUT}/copyright @ONLY)
install(FILES ${QUILLANE_PACKAGING_OUT}/copyright DESTINATION ${QUILLANE_DOC_DIR})
list(APPEND quillane_installed_files ${QUILLANE_DOC_DIR}/copyright)

configure_file(${QUILLANE_PACKAGING_DIR}/changelog.in ${QUILLANE_PACKAGING_OUT}/changelog @ONLY)
add_custom_command(OUTPUT ${QUILLANE_PACKAGING_OUT}/changelog.gz
  COMMAND gzip -9nkf ${QUILLANE_PACKAGING_OUT}/changelog
  DEPENDS ${QUILLANE_PACKAGING_OUT}/changelog
  VERBATIM)
add_custom_target(changelog ALL DEPENDS ${QUILLANE_PACKAGING_OUT}/changelog.gz)
add_dependencies(programs changelog)
install(FILES ${QUILLANE_PACKAGING_OUT}/changelog.gz DESTINATION ${QUILLANE_DOC_DIR})
list(APPEND quillane_installed_files ${QUILLANE_DOC_DIR}/changelog.gz)

# A man page for each program, written in scdoc and compressed as Debian wants it.
find_program(SCDOC scdoc)
if(SCDOC)
  set(man_pages)
  foreach(program quillane lexifind cardmill)
    if(NOT TARGET ${program})
      continue()
    endif()
    set(page ${QUILLANE_PACKAGING_OUT}/man/${program}.1)
    set(source ${QUILLANE_PACKAGING_DIR}/man/${program}.1.scd)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${QUILLANE_PACKAGING_OUT}/man
      COMMAND sh -c "\"$0\" <\"$1\" >\"$2\"" ${SCDOC} ${source} ${page}
      COMMAND gzip -9nf ${page}
      DEPENDS ${source}
      COMMENT "Writing the man page of ${program}"
      VERBATIM)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    list(APPEND man_pages ${page}.gz)
    list(APPEND quillane_installed_files ${CMAKE_INSTALL_MANDIR}/man1/${program}.1.gz)
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${man_pages})
  add_dependencies(programs man_pages)
else()
  message(WARNING "scdoc not found (scripts/install-deps.sh installs it): no man pages")
endif()

# Bash completion, where bash-completion looks for it (below the install prefix).
set(completions_dir ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
pkg_get_variable(bash_completion_dir bash-completion completionsdir)
pkg_get_variable(bash_completion_prefix bash-completion prefix)
if(bash_completion_dir AND bash_completion_prefix)
  file(RELATIVE_PATH completions_dir ${bash_completion_prefix} ${bash_completion_dir})
endif()
install(FILES ${QUILLANE_PACKAGING_DIR}/quillane.bash-completion DESTINATION ${completions_dir}
  RENAME quillane)
list(APPEND quillane_installed_files ${completions_dir}/quillane)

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
  add_dependencies(programs ${name}_icons)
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
set(CPACK_PRE_BUILD_SCRIPTS ${QUILLANE_PACKAGING_DIR}/remove-comments.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages, found by dpkg-shlibdeps: ICU, Qt for the windows,
# libinih1 for the settings, and libzip4, libzstd1, libsqlite3-0 and libxml2 for
# Anki packages.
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

  if(bash_completion_dir)
    add_test(NAME bash_completion
      COMMAND ${QUILLANE_PACKAGING_DIR}/test-completion.sh ${bash_completion_dir}/../bash_completion
              ${QUILLANE_PACKAGING_DIR}/quillane.bash-completion)
  endif()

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
