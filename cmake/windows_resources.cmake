# Gives a Windows program the updater's resources: icon, version information (the project's version)
# and the application manifest, compiled from app/morvane_updater.rc.in.
function(morvane_add_windows_resources target source_dir)
  set(MORVANE_ICON_FILE ${source_dir}/resources/morvane_updater.ico)
  set(MORVANE_MANIFEST_FILE ${source_dir}/app/morvane_updater.manifest)
  set(rc_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc)
  configure_file(${source_dir}/app/morvane_updater.rc.in ${rc_file} @ONLY)
  target_sources(${target} PRIVATE ${rc_file})
  # The resource script carries the manifest, so the linker must not add one of its own.
  if(MSVC)
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
  # A changed manifest or icon rebuilds the resources.
  set_source_files_properties(${rc_file} PROPERTIES OBJECT_DEPENDS "${MORVANE_ICON_FILE};${MORVANE_MANIFEST_FILE}")
endfunction()
