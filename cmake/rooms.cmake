# A room is one folder of the source tree built as one library. Its headers are reachable only by the
# targets that link it: each header gets a one-line forwarding header under the build folder, at the same
# path below the project ("core/paths.h"), and only that folder is on the room's public include path.
# The project's root is on no include path, so a file that includes a header of a room its target does
# not link (an upward include, say from core/ into install/) fails to build.
#
# morvane_room(<target>
#   [HEADERS h...]             the room's headers, relative to the folder of the calling CMakeLists.txt
#   [SOURCES cpp...]           sources built on every platform
#   [POSIX cpp...]             sources built everywhere but Windows
#   [WINDOWS cpp...]           sources built on Windows only
#   [USES targets...]          rooms and libraries its headers need (public)
#   [PRIVATE_USES targets...]) libraries only its sources need
# A room without sources is a header-only (INTERFACE) library.
#
# A build that may lack some libraries (the Windows test lane) sets MORVANE_ROOMS_MAY_BE_LEFT_OUT: a room
# whose USES or PRIVATE_USES name a target that does not exist is then not built, and its name is added
# to the global property MORVANE_ROOMS_LEFT_OUT for that build to check against its list of exclusions.
function(morvane_room target)
  cmake_parse_arguments(room "" "" "HEADERS;SOURCES;POSIX;WINDOWS;USES;PRIVATE_USES" ${ARGN})
  set(listed ${room_SOURCES} ${room_POSIX} ${room_WINDOWS})
  list(TRANSFORM listed PREPEND ${CMAKE_CURRENT_LIST_DIR}/ REGEX "^[^/]")
  set_property(GLOBAL APPEND PROPERTY MORVANE_LISTED_SOURCES ${listed})
  if(MORVANE_ROOMS_MAY_BE_LEFT_OUT)
    foreach(used IN LISTS room_USES room_PRIVATE_USES)
      if(NOT TARGET ${used})
        set_property(GLOBAL APPEND PROPERTY MORVANE_ROOMS_LEFT_OUT ${target})
        return()
      endif()
    endforeach()
  endif()
  # Paths are taken from the calling list file's folder, so a build may also include() a room's list.
  set(sources ${room_SOURCES})
  if(WIN32)
    list(APPEND sources ${room_WINDOWS})
  else()
    list(APPEND sources ${room_POSIX})
  endif()
  list(TRANSFORM sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/ REGEX "^[^/]")
  list(TRANSFORM room_HEADERS PREPEND ${CMAKE_CURRENT_LIST_DIR}/ REGEX "^[^/]")

  set(include_root ${PROJECT_BINARY_DIR}/rooms/${target})
  foreach(header_path IN LISTS room_HEADERS)
    file(RELATIVE_PATH header_below_project ${MORVANE_SOURCE_DIR} ${header_path})
    file(CONFIGURE OUTPUT ${include_root}/${header_below_project} CONTENT "#include \"${header_path}\"\n")
  endforeach()

  if(sources)
    add_library(${target} STATIC ${room_HEADERS} ${sources})
    target_include_directories(${target} PUBLIC ${include_root})
    target_link_libraries(${target} PUBLIC morvane_common_cfg ${room_USES} PRIVATE ${room_PRIVATE_USES})
  else()
    add_library(${target} INTERFACE ${room_HEADERS})
    target_include_directories(${target} INTERFACE ${include_root})
    target_link_libraries(${target} INTERFACE morvane_common_cfg ${room_USES})
  endif()
  set_property(GLOBAL APPEND PROPERTY MORVANE_ROOMS ${target})
endfunction()

# Fails when a source file in one of the room folders (relative to the project) is listed by no room on
# any platform: such a file would silently go unbuilt, and a Windows file unseen by any compiler. Files
# listed by other means (the program's main) are passed as `also_listed`.
function(morvane_check_room_sources room_folders also_listed)
  get_property(listed GLOBAL PROPERTY MORVANE_LISTED_SOURCES)
  list(APPEND listed ${also_listed})
  foreach(folder IN LISTS room_folders)
    file(GLOB_RECURSE found ${MORVANE_SOURCE_DIR}/${folder}/*.cpp)
    foreach(file IN LISTS found)
      # A file below a nested room belongs to that room's own check.
      file(RELATIVE_PATH below_project ${MORVANE_SOURCE_DIR} ${file})
      set(owner "")
      foreach(other IN LISTS room_folders)
        string(LENGTH "${other}" other_length)
        string(LENGTH "${owner}" owner_length)
        if(below_project MATCHES "^${other}/" AND other_length GREATER owner_length)
          set(owner ${other})
        endif()
      endforeach()
      if(owner STREQUAL folder AND NOT file IN_LIST listed)
        message(FATAL_ERROR "${below_project} is built by no room: list it in ${folder}/CMakeLists.txt "
                            "(under SOURCES, POSIX or WINDOWS)")
      endif()
    endforeach()
  endforeach()
endfunction()
