# Runs the configure-time check of file-system calls (cmake/file_system_calls.cmake) over small source
# trees of its own and compares what it says with what each tree should give: the calls it must name, or
# nothing for code it must let through.
#   cmake -DPROJECT_DIR=<project> -DWORK_DIR=<scratch folder> -P file_system_calls_test.cmake
cmake_minimum_required(VERSION 3.25)

if(DEFINED CASE_ROOT)
  # One check in a process of its own, since a failing check ends its process.
  include(${PROJECT_DIR}/cmake/file_system_calls.cmake)
  set(MORVANE_SOURCE_DIR ${CASE_ROOT})
  include(${CASE_ROOT}/allowed.cmake)
  morvane_check_file_system_calls("core;core/fs;app")
  return()
endif()

set(failures)
set(case_number 0)
set(tree ${WORK_DIR}/tree)
file(REMOVE_RECURSE ${tree})

# Adds a file to the tree the next case checks. A named parameter keeps the content's semicolons.
function(source_file path content)
  file(WRITE ${tree}/${path} "${content}")
endfunction()

# Checks the tree made so far, with the allow-list entries given (file call reason ...), and expects the
# check's message to match EXPECT, or the check to pass when EXPECT is empty. Then starts a new tree.
function(check_tree what)
  cmake_parse_arguments(case "" "EXPECT" "ALLOWED" ${ARGN})
  math(EXPR number "${case_number} + 1")
  set(case_number ${number} PARENT_SCOPE)
  set(allowed_list "")
  foreach(item IN LISTS case_ALLOWED)
    string(APPEND allowed_list " \"${item}\"")
  endforeach()
  file(WRITE ${tree}/allowed.cmake "set(MORVANE_RAW_FILE_SYSTEM_CALLS${allowed_list})\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DPROJECT_DIR=${PROJECT_DIR} -DCASE_ROOT=${tree}
                          -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
                  RESULT_VARIABLE result ERROR_VARIABLE said)
  file(REMOVE_RECURSE ${tree})
  # CMake wraps the lines of its error messages.
  string(REGEX REPLACE "[ \n]+" " " said "${said}")
  if("${case_EXPECT}" STREQUAL "")
    if(NOT result EQUAL 0)
      set(failures "${failures}\n${what}: expected to pass, but the check said: ${said}" PARENT_SCOPE)
    endif()
  elseif(result EQUAL 0 OR NOT said MATCHES "${case_EXPECT}")
    set(failures "${failures}\n${what}: expected a message matching \"${case_EXPECT}\", but the check said: ${said}"
        PARENT_SCOPE)
  endif()
endfunction()

source_file(app/a.cpp [[
void f(const fs::path& p) { std::filesystem::exists(p); }
]])
check_tree("a call qualified by std::filesystem" EXPECT " app/a[.]cpp:1: exists ")

source_file(app/b.cpp [[
// fs::remove(p) in a comment
bool f(const fs::path& p)
{
    return fs::exists(p) ||
           fs::exists(fs::symlink_status(p));
}
]])
check_tree("every call on a line, counted after comments and earlier calls"
  EXPECT " app/b[.]cpp:4: exists app/b[.]cpp:5: exists app/b[.]cpp:5: symlink_status ")

source_file(core/names.h [[
namespace stdfs = std::filesystem;
]])
source_file(app/c.cpp [[
bool f(const stdfs::path& p) { return stdfs::is_empty(p); }
]])
check_tree("a call through an alias another file declares" EXPECT " app/c[.]cpp:1: is_empty ")

source_file(app/d.h [[
inline bool f(const std::filesystem::path& p) { return is_regular_file (p); }
]])
check_tree("a call that argument-dependent lookup finds" EXPECT " app/d[.]h:1: is_regular_file ")

source_file(app/e.h [[
using namespace std::filesystem;
]])
check_tree("the standard namespace taken in whole" EXPECT " app/e[.]h:1: using namespace std::filesystem ")

source_file(core/fs/entry.cpp [[
bool f(const fs::path& p) { return fs::exists(p); }
]])
source_file(app/f.cpp [[
// std::filesystem::remove_all(p) stays in core/fs
fs::path g(const fs::path& p, const Entry& entry)
{
    fs::copy_options options = fs::copy_options::none;
    fs::file_status status;
    fs::perms perms{};
    if (entry.is_directory() || entry->exists() || my_exists(p) || Other::status(p)) {
        return fs::relative_path_of(p);
    }
    return p.lexically_normal().parent_path() / "x";
}
]])
check_tree("path arithmetic, types, members, comments and core/fs itself" EXPECT "")

source_file(app/g.cpp [[
fs::path here() { return fs::current_path(); }
]])
check_tree("a call the allow-list names" EXPECT "" ALLOWED app/g.cpp current_path "the reason")

source_file(app/g.cpp [[
fs::path here() { return fs::current_path(); }
]])
source_file(app/h.cpp [[
auto x = fs::current_path();
]])
check_tree("an allowed call in another file" EXPECT " app/h[.]cpp:1: current_path "
  ALLOWED app/g.cpp current_path "the reason")

source_file(app/i.cpp [[
int x = 0;
]])
check_tree("an allow-list entry its file no longer needs"
  EXPECT "allows remove in app/i[.]cpp, which no longer calls it" ALLOWED app/i.cpp remove "the reason")

source_file(app/j.cpp [[
bool f(const fs::path& p) { return fs::remove(p); }
]])
check_tree("an allow-list entry without a reason" EXPECT "needs a file, a call and a reason" ALLOWED app/j.cpp remove)

if(failures)
  message(FATAL_ERROR "The file-system call check went wrong:${failures}")
endif()
message(STATUS "The file-system call check caught what it must and passed the rest (${case_number} trees)")
