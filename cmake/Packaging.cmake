# What `cmake --install` puts in place and what `cpack -G DEB` packs: the
# program, its launcher and icon (so that desktops list it in their menus), the
# manual page and the AppStream entry for software centres.
include(GNUInstallDirs)

set(QM_HOMEPAGE "https://github.com/quillmoder/quillmoder" CACHE STRING
    "The project's web address, named in the package and the AppStream entry")
set(QM_APPSTREAM_ID io.github.quillmoder.Quillmoder)

if(TARGET quillmoder)
  install(TARGETS quillmoder RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The licence and the notices of what the program contains, where Debian
# keeps a package's copyright file.
install(FILES share/NOTICES.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillmoder RENAME copyright)
install(FILES share/quillmoder.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES share/quillmoder.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(QM_METAINFO ${PROJECT_BINARY_DIR}/${QM_APPSTREAM_ID}.metainfo.xml)
configure_file(share/metainfo/${QM_APPSTREAM_ID}.metainfo.xml.in ${QM_METAINFO} @ONLY)
install(FILES ${QM_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages are installed compressed; -n leaves the name and time out of
# the archive, so that the same page always gives the same bytes.
set(QM_MANPAGE ${PROJECT_BINARY_DIR}/quillmoder.1.gz)
add_custom_command(
  OUTPUT ${QM_MANPAGE}
  COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/share/quillmoder.1 > ${QM_MANPAGE}
  DEPENDS ${PROJECT_SOURCE_DIR}/share/quillmoder.1
  COMMENT "Compressing the manual page")
add_custom_target(quillmoder_manpage ALL DEPENDS ${QM_MANPAGE})
install(FILES ${QM_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package. Its library dependencies are computed from the program
# (dpkg-shlibdeps); only the CJK font, which no library names, is listed by hand.
set(CPACK_PACKAGE_NAME quillmoder)
set(CPACK_PACKAGE_VENDOR "The Quillmoder developers")
set(CPACK_PACKAGE_CONTACT "The Quillmoder developers <maintainers@users.noreply.c-seed-7f339935.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "junk-file cleaner for Wine prefixes")
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Quillmoder finds and removes temporary files, logs, update downloads,"
  "thumbnail caches, the recycle bin and browser caches in a Wine prefix or"
  "any folder tree laid out like a Windows drive. It lists every folder found"
  "with its size before it cleans, never follows a link out of the prefix, and"
  "leaves read-only files and files in use in place."
  "."
  "Chinese interface, English on English-language desktops; a command line"
  "for scripts.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${QM_HOMEPAGE})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei | fonts-noto-cjk")
include(CPack)
