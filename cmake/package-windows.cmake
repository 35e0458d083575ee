# Windows packages of the cross build (cpack in build/windows): a ZIP and an
# NSIS installer (Debian's nsis, makensis), each with tessavar.exe, the
# Japanese readme and the licence.
#
# The texts go in as a Japanese Windows reads them: Shift_JIS, its ANSI code
# page, which Notepad opens as such on every version and which `type` shows
# in the reader's own code page 932 console, and CR LF line ends, which
# Notepad before Windows 10 needs.
set(TESSAVAR_PACKAGE_FILES ${CMAKE_CURRENT_BINARY_DIR}/package-windows)
file(MAKE_DIRECTORY ${TESSAVAR_PACKAGE_FILES})

# The program goes in stripped once, here: strip stamps the time into the PE
# header, and stripped by CPack for each package the ZIP and the installer
# would carry different bytes.
add_custom_command(OUTPUT ${TESSAVAR_PACKAGE_FILES}/tessavar.exe
  COMMAND ${CMAKE_STRIP} -o ${TESSAVAR_PACKAGE_FILES}/tessavar.exe $<TARGET_FILE:tessavar>
  DEPENDS tessavar VERBATIM)
add_custom_target(tessavar_windows_exe ALL DEPENDS ${TESSAVAR_PACKAGE_FILES}/tessavar.exe)
install(PROGRAMS ${TESSAVAR_PACKAGE_FILES}/tessavar.exe DESTINATION .)

find_program(TESSAVAR_ICONV iconv)
if(NOT TESSAVAR_ICONV)
  message(FATAL_ERROR "iconv is needed for the texts of the Windows packages")
endif()
function(tessavar_windows_text source name)
  set(text ${TESSAVAR_PACKAGE_FILES}/${name})
  add_custom_command(OUTPUT ${text}
    COMMAND ${TESSAVAR_ICONV} -f UTF-8 -t CP932 ${CMAKE_CURRENT_SOURCE_DIR}/${source} | sed -e "s/$/\\r/" > ${text}
    DEPENDS ${source} VERBATIM)
  add_custom_target(tessavar_windows_${name} ALL DEPENDS ${text})
  install(FILES ${text} DESTINATION .)
endfunction()
tessavar_windows_text(docs/readme-ja.txt readme.txt)
tessavar_windows_text(LICENSE LICENSE.txt)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME tessavar)
set(CPACK_PACKAGE_VENDOR Tessavar)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console newsreader (NNTP client) with a Japanese Shift_JIS interface")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Tessavar)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Tessavar)
# The values below hold NSIS code; written as they are, not re-escaped.
set(CPACK_VERBATIM_VARIABLES ON)

# A 64-bit installer, like the program: it installs per machine under
# Program Files, with its Start-menu entry for all users and its uninstaller
# registered under HKLM.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME Tessavar)
set(CPACK_NSIS_DISPLAY_NAME Tessavar)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_INSTALLED_ICON_NAME tessavar.exe)
# The Start-menu entry opens a console with the reader: cmd.exe sets code
# page 932 (already so on a Japanese Windows), goes to the user's own folder,
# where log and script files belong (Program Files is not writable), and
# stays open once the reader has ended.
set(CPACK_NSIS_CREATE_ICONS_EXTRA
  [[  CreateShortCut "$SMPROGRAMS\$STARTMENU_FOLDER\Tessavar.lnk" "$SYSDIR\cmd.exe" '/k "chcp 932 >nul & cd /d "%USERPROFILE%" & "$INSTDIR\tessavar.exe""' "$INSTDIR\tessavar.exe"]])
# The uninstaller removes the vendor's registry key once it holds nothing,
# after the key of the installation itself.
set(CPACK_NSIS_DELETE_ICONS_EXTRA [[  Delete "$SMPROGRAMS\$MUI_TEMP\Tessavar.lnk"
  DeleteRegKey /ifempty SHCTX "Software\Tessavar"]])
include(CPack)
