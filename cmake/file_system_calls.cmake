# Every query and change of the file system goes through core/fs, which hands Windows a long path (past
# 260 characters) in the form it takes, sees links and junctions, and retries a file another program
# holds for a moment. A std::filesystem call elsewhere skips all of that: configuring fails on one.

# The calls that stay outside core/fs: file (below the project), call, and why (without semicolons, which
# would split it).
set(MORVANE_RAW_FILE_SYSTEM_CALLS
  core/paths.cpp current_path
    "core/fs is built on core, which cannot use it, and reading the working folder names no path to lengthen"
  launcher/main.cpp is_regular_file
    "the launcher is linked statically from its own room's sources alone: the core/fs library is built with the rooms' sanitizer flags, whose runtimes cannot be linked statically, and brings core with it. The launcher runs on Linux only, where core/fs makes this same call"
  launcher/main.cpp read_symlink
    "the static launcher cannot link core/fs (see is_regular_file), whose running_program_path reads the same /proc/self/exe")

# The std::filesystem functions and types that look at or change the disk. Path arithmetic (path and its
# operators, lexically_normal, lexically_relative) is not among them.
set(MORVANE_FILE_SYSTEM_CALLS
  canonical copy copy_file copy_symlink create_directories create_directory create_directory_symlink
  create_hard_link create_symlink current_path directory_entry directory_iterator equivalent exists file_size
  hard_link_count is_block_file is_character_file is_directory is_empty is_fifo is_other is_regular_file
  is_socket is_symlink last_write_time permissions proximate read_symlink recursive_directory_iterator relative
  remove remove_all rename resize_file space status symlink_status temp_directory_path weakly_canonical)
# Of those, the names no other code uses, caught also where they are written without their namespace
# (argument-dependent lookup finds them for a std::filesystem::path argument).
set(MORVANE_DISTINCT_FILE_SYSTEM_CALLS
  copy_file copy_symlink create_directories create_directory create_directory_symlink create_hard_link
  create_symlink current_path directory_iterator hard_link_count is_directory is_regular_file is_symlink
  last_write_time read_symlink recursive_directory_iterator remove_all resize_file symlink_status
  temp_directory_path weakly_canonical)

# Appends to `out` a "line name" pair for each match of `pattern` in `code`, the name being the match's
# group `name_group`. `code` begins with a newline, so the newlines before a place count its line. A match
# begins with the character before the name and ends with one after it.
function(morvane_find_file_system_calls code pattern name_group out)
  set(found_calls ${${out}})
  set(rest "${code}")
  set(lines_before_rest 0)
  while(TRUE)
    string(REGEX MATCH "${pattern}" match "${rest}")
    if(match STREQUAL "")
      break()
    endif()
    string(FIND "${rest}" "${match}" at)
    math(EXPR name_at "${at} + 1")
    string(SUBSTRING "${rest}" 0 ${name_at} before_name)
    string(REGEX MATCHALL "\n" newlines "${before_name}")
    list(LENGTH newlines line)
    math(EXPR line "${lines_before_rest} + ${line}")
    string(REGEX REPLACE "${pattern}" "\\${name_group}" name "${match}")
    list(APPEND found_calls "${line} ${name}")
    # The match's last character may begin the next one.
    string(LENGTH "${match}" match_length)
    math(EXPR next "${at} + ${match_length} - 1")
    string(SUBSTRING "${rest}" 0 ${next} passed)
    string(REGEX MATCHALL "\n" newlines "${passed}")
    list(LENGTH newlines passed_lines)
    math(EXPR lines_before_rest "${lines_before_rest} + ${passed_lines}")
    string(SUBSTRING "${rest}" ${next} -1 rest)
  endwhile()
  set(${out} ${found_calls} PARENT_SCOPE)
endfunction()

# Fails when a source or header in one of the room folders (relative to the project), outside core/fs,
# calls std::filesystem to look at or change the disk, unless MORVANE_RAW_FILE_SYSTEM_CALLS allows that
# call in that file; and when an entry there allows what its file no longer does.
function(morvane_check_file_system_calls room_folders)
  set(allowed)
  set(entries ${MORVANE_RAW_FILE_SYSTEM_CALLS})
  while(entries)
    list(LENGTH entries left)
    if(left LESS 3)
      message(FATAL_ERROR "MORVANE_RAW_FILE_SYSTEM_CALLS in cmake/file_system_calls.cmake needs a file, a call "
                          "and a reason for each entry")
    endif()
    list(POP_FRONT entries allowed_file allowed_call reason)
    if(reason STREQUAL "")
      message(FATAL_ERROR "cmake/file_system_calls.cmake allows ${allowed_call} in ${allowed_file} without a reason")
    endif()
    list(APPEND allowed "${allowed_file} ${allowed_call}")
  endwhile()

  set(files)
  foreach(folder IN LISTS room_folders)
    file(GLOB_RECURSE found RELATIVE ${MORVANE_SOURCE_DIR} ${MORVANE_SOURCE_DIR}/${folder}/*.cpp
         ${MORVANE_SOURCE_DIR}/${folder}/*.h)
    list(APPEND files ${found})
  endforeach()
  list(REMOVE_DUPLICATES files)
  list(FILTER files EXCLUDE REGEX "^core/fs/")
  list(SORT files)

  # The names files give std::filesystem (namespace fs = std::filesystem) count in every file, since a
  # header's alias reaches the files that include it.
  set(prefixes "(std::)?filesystem" fs)
  foreach(file IN LISTS files)
    file(READ ${MORVANE_SOURCE_DIR}/${file} content)
    string(REGEX MATCHALL "namespace[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*=[ \t]*(::)?std::filesystem[ \t]*;" aliases
           "${content}")
    foreach(alias IN LISTS aliases)
      string(REGEX REPLACE "namespace[ \t]+([A-Za-z_][A-Za-z0-9_]*).*" "\\1" alias "${alias}")
      list(APPEND prefixes ${alias})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES prefixes)
  list(JOIN prefixes "|" prefix_pattern)
  list(JOIN MORVANE_FILE_SYSTEM_CALLS "|" call_pattern)
  list(JOIN MORVANE_DISTINCT_FILE_SYSTEM_CALLS "|" distinct_pattern)
  set(identifier "A-Za-z0-9_")
  # Group 1 is the prefix, group 2 the "std::" it may hold, group 3 the call.
  set(qualified "[^${identifier}](${prefix_pattern})::(${call_pattern})[^${identifier}]")
  # A member (entry.is_directory()) belongs to a type caught by its qualified name.
  set(unqualified "[^${identifier}:.>](${distinct_pattern})[ \t]*[(]")
  set(using_namespace "[^${identifier}](using[ \t]+namespace[ \t]+(::)?std::filesystem)[^${identifier}]")

  set(problems)
  set(seen)
  foreach(file IN LISTS files)
    file(READ ${MORVANE_SOURCE_DIR}/${file} content)
    set(code "\n${content}")
    if(NOT code MATCHES "${qualified}|${unqualified}|${using_namespace}")
      continue()
    endif()
    # A comment may name any call.
    string(REGEX REPLACE "([\n \t])//[^\n]*" "\\1" code "${code}")
    set(calls)
    morvane_find_file_system_calls("${code}" "${qualified}" 3 calls)
    morvane_find_file_system_calls("${code}" "${unqualified}" 1 calls)
    morvane_find_file_system_calls("${code}" "${using_namespace}" 1 calls)
    foreach(call IN LISTS calls)
      string(REGEX REPLACE "^([0-9]+) (.*)$" "\\1" line "${call}")
      string(REGEX REPLACE "^([0-9]+) (.*)$" "\\2" name "${call}")
      if("${file} ${name}" IN_LIST allowed)
        list(APPEND seen "${file} ${name}")
      else()
        list(APPEND problems "  ${file}:${line}: ${name}")
      endif()
    endforeach()
  endforeach()
  if(problems)
    list(JOIN problems "\n" problem_lines)
    message(FATAL_ERROR "std::filesystem looks at or changes the disk outside core/fs:\n${problem_lines}\n"
                        "Call core/fs instead (core/fs/*.h), adding what it lacks there for POSIX and Windows, "
                        "or name the call with its reason in MORVANE_RAW_FILE_SYSTEM_CALLS in "
                        "cmake/file_system_calls.cmake.")
  endif()
  foreach(entry IN LISTS allowed)
    if(NOT entry IN_LIST seen)
      string(REGEX REPLACE "^([^ ]+) (.+)$" "\\2 in \\1" entry_text "${entry}")
      message(FATAL_ERROR "cmake/file_system_calls.cmake allows ${entry_text}, which no longer calls it: "
                          "remove the entry")
    endif()
  endforeach()
endfunction()
