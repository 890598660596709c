# Where `cmake --install` puts the program. On Linux the layout of the platform: the program in bin/,
# the files it loads in share/morvane-nightly-updater/ (where it looks for them), a desktop entry, the
# icon in the hicolor theme at every size it is drawn at, and AppStream metainfo. On Windows the
# program and a resources folder beside it, which is where it looks there.
if(WIN32)
  install(TARGETS morvane-nightly-updater RUNTIME DESTINATION .)
  install(FILES ${MORVANE_RESOURCE_FILES} DESTINATION resources)
  return()
endif()

include(GNUInstallDirs)
install(TARGETS morvane-nightly-updater RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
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
