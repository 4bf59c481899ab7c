# Source files are listed by name in each CMakeLists.txt, so that the build says what it
# builds. zarvel_check_listed() makes a file that was added to a folder but not to its list
# loud: configuring fails and names it (every such file of every folder in one run),
# instead of the file being silently left out.

# zarvel_check_listed(<listed files...> [FOLDERS <folder>...])
# Fails when a .cpp or .h file in the current source folder (and in each FOLDERS folder,
# relative to it) is not among the listed files (paths relative to the current source
# folder, or absolute).
function(zarvel_check_listed)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "" "FOLDERS")
  set(listed "")
  foreach(file IN LISTS ARG_UNPARSED_ARGUMENTS)
    get_filename_component(file "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND listed "${file}")
  endforeach()
  set(patterns "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  foreach(folder IN LISTS ARG_FOLDERS)
    list(APPEND patterns "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h")
  endforeach()
  # Globbed again whenever the build runs, so that a new file is caught before it is merged.
  file(GLOB present CONFIGURE_DEPENDS ${patterns})
  set(missing "")
  foreach(file IN LISTS present)
    if(NOT file IN_LIST listed)
      file(RELATIVE_PATH name "${CMAKE_SOURCE_DIR}" "${file}")
      list(APPEND missing "${name}")
    endif()
  endforeach()
  if(missing)
    file(RELATIVE_PATH lists "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_LIST_FILE}")
    list(JOIN missing "\n  " names)
    message(SEND_ERROR "Not listed in ${lists}, so not built:\n  ${names}\n"
                        "Add each to the list there, or remove the file.")
  endif()
endfunction()
