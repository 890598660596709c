# Where `cmake --install` puts the program. On Linux the layout of the platform: the launcher users run
# in bin/, the program it starts in libexec/morvane-nightly-updater/ (where the launcher looks for it),
# the files it loads in share/morvane-nightly-updater/ (where it looks for them), a desktop entry, the
# icon in the hicolor theme at every size it is drawn at, and AppStream metainfo. On Windows the
# program and a resources folder beside it, which is where it looks there.
if(WIN32)
  # Beside the program, the DLLs of its libraries, found next to it in the build folder (vcpkg copies
  # them there), and Qt's DLLs and plug-ins (the Windows platform, styles, the .ico reader), which
  # windeployqt gathers, so that the installed folder and the packages run on any Windows machine.
  install(TARGETS morvane-nightly-updater
    RUNTIME_DEPENDENCIES
      PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
      POST_EXCLUDE_REGEXES "[/\\\\][Ss]ystem32[/\\\\]"
      DIRECTORIES $<TARGET_FILE_DIR:morvane-nightly-updater>
    RUNTIME DESTINATION .)
  if(TARGET Qt6::windeployqt)
    set(windeployqt $<TARGET_FILE:Qt6::windeployqt>)
  else()
    find_program(WINDEPLOYQT windeployqt HINTS ${QT6_INSTALL_PREFIX}/bin ${QT6_INSTALL_PREFIX}/tools/Qt6/bin REQUIRED)
    set(windeployqt ${WINDEPLOYQT})
  endif()
  install(CODE "execute_process(
    COMMAND \"${windeployqt}\" --no-translations --no-system-d3d-compiler --no-opengl-sw
            \"\${CMAKE_INSTALL_PREFIX}/$<TARGET_FILE_NAME:morvane-nightly-updater>\"
    COMMAND_ERROR_IS_FATAL ANY)")
  install(FILES ${MORVANE_RESOURCE_FILES} DESTINATION resources)
  return()
endif()

include(GNUInstallDirs)
install(TARGETS morvane-nightly-updater-launcher RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS morvane-nightly-updater RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/morvane-nightly-updater)
install(FILES ${MORVANE_RESOURCE_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/morvane-nightly-updater)
install(FILES resources/linux/${MORVANE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 32 48 64 128 256)
  install(FILES resources/linux/icons/${size}x${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${MORVANE_APP_ID}.png)
endforeach()
configure_file(resources/linux/${MORVANE_APP_ID}.metainfo.xml.in
               ${CMAKE_CURRENT_BINARY_DIR}/${MORVANE_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${MORVANE_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
