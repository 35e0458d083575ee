# The Debian package (cpack -G DEB in the build folder): the binary, the
# English and the Japanese manual page, and the copyright and changelog
# files that Debian policy asks for, all under the usual paths.

include(GNUInstallDirs)
set(TESSAVAR_DEB_DOC ${CMAKE_INSTALL_DATAROOTDIR}/doc/tessavar)
set(TESSAVAR_DEB_OUT ${CMAKE_CURRENT_BINARY_DIR}/deb)
file(MAKE_DIRECTORY ${TESSAVAR_DEB_OUT})

# Manual pages, compressed as Debian keeps them.
function(tessavar_man_page name source installed_dir)
  set(gz ${TESSAVAR_DEB_OUT}/${name}.1.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND gzip -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/${source} > ${gz}
    DEPENDS ${source} VERBATIM)
  list(APPEND TESSAVAR_DEB_GENERATED ${gz})
  set(TESSAVAR_DEB_GENERATED ${TESSAVAR_DEB_GENERATED} PARENT_SCOPE)
  install(FILES ${gz} DESTINATION ${installed_dir} RENAME tessavar.1.gz)
endfunction()
tessavar_man_page(tessavar docs/tessavar.1 ${CMAKE_INSTALL_MANDIR}/man1)
tessavar_man_page(tessavar-ja docs/ja/tessavar.1 ${CMAKE_INSTALL_MANDIR}/ja/man1)

# The copyright file in Debian's machine-readable format, around LICENSE.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE licence)
string(REGEX REPLACE "^MIT License\n\n" "" licence "${licence}")
string(REGEX MATCH "Copyright [^\n]*" copyright_line "${licence}")
string(REGEX REPLACE "^Copyright (\\([cC]\\) )?" "" copyright_holder "${copyright_line}")
string(REGEX REPLACE "^[^\n]*\n\n" "" licence_terms "${licence}")
string(REGEX REPLACE "\n+$" "" licence_terms "${licence_terms}")
string(REGEX REPLACE "\n\n" "\n.\n" licence_terms "${licence_terms}")
string(REGEX REPLACE "\n" "\n " licence_terms "${licence_terms}")
file(WRITE ${TESSAVAR_DEB_OUT}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: tessavar

Files: *
Copyright: ${copyright_holder}
License: Expat

License: Expat
 ${licence_terms}
")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE packaging/deb/changelog)

# The changelog's latest entry must be this version.
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/deb/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^tessavar \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/deb/changelog starts with \"${changelog_top}\", not version ${PROJECT_VERSION}")
endif()
set(changelog_gz ${TESSAVAR_DEB_OUT}/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND gzip -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/packaging/deb/changelog > ${changelog_gz}
  DEPENDS packaging/deb/changelog VERBATIM)
add_custom_target(tessavar_deb_files ALL DEPENDS ${TESSAVAR_DEB_GENERATED} ${changelog_gz})

install(TARGETS tessavar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TESSAVAR_DEB_OUT}/copyright ${changelog_gz} DESTINATION ${TESSAVAR_DEB_DOC})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_CONTACT "Tessavar developers <tessavar@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console newsreader (NNTP client) with a Japanese Shift_JIS interface")
# CPack puts the summary above this, as the Description's first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tessavar is a line-oriented console newsreader. It speaks NNTP to one news
server over one TCP connection (port 119): it lists and searches newsgroups,
selects a group, lists and searches article subjects, shows whole articles,
copies everything it shows into a transcript log, and runs command scripts.
.
Its own messages are Japanese, written as Shift_JIS (code page 932) bytes;
what the server sends is shown as the bytes received. A terminal in another
character set, such as UTF-8, gets them converted to it.")
set(CPACK_DEBIAN_PACKAGE_SECTION news)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# post and followup fall back to sensible-editor when neither VISUAL nor
# EDITOR names an editor.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "sensible-utils")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
