# `cmake --build build --target uninstall`: removes what `cmake --install` wrote, as its
# install manifest lists it, and the session log the editor wrote into the program folder;
# then the folders this left empty, up to the install prefix. Everything else stays: files
# the user put into the program folder (an item folder beside the sample, say) and every
# sample file the user changed (it no longer equals the build's sample), so no one's work
# is removed. What stays is named at the end.
#
# Run in script mode with
#   ZARVEL_MANIFEST     the install manifest (install_manifest.txt of the build folder)
#   ZARVEL_SAMPLES_DIR  the folder the build wrote the sample sprites into
#   ZARVEL_PROGRAM_DIR  the program folder relative to the prefix (lib/zarvel)

if(NOT EXISTS "${ZARVEL_MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: no install manifest ${ZARVEL_MANIFEST} "
                      "(it is written by cmake --install)")
endif()
file(STRINGS "${ZARVEL_MANIFEST}" _files)

# The program folder, found by the program's own entry; the prefix is the folder the
# program folder's path starts from.
set(_program_dir "")
foreach(_file IN LISTS _files)
  if(_file MATCHES "^(.*)/${ZARVEL_PROGRAM_DIR}/zarvel$")
    set(_prefix "${CMAKE_MATCH_1}")
    set(_program_dir "${CMAKE_MATCH_1}/${ZARVEL_PROGRAM_DIR}")
  endif()
endforeach()
if(_program_dir STREQUAL "")
  message(FATAL_ERROR "The install manifest ${ZARVEL_MANIFEST} names no ${ZARVEL_PROGRAM_DIR}/zarvel")
endif()
set(_destdir "$ENV{DESTDIR}")
list(APPEND _files "${_program_dir}/zarvel.log")

set(_folders "")
set(_kept "")
foreach(_file IN LISTS _files)
  set(_path "${_destdir}${_file}")
  if(NOT EXISTS "${_path}" AND NOT IS_SYMLINK "${_path}")
    continue()
  endif()
  # A sample sprite is removed only while it equals the one the build made.
  string(LENGTH "${_program_dir}/" _length)
  string(SUBSTRING "${_file}" 0 ${_length} _start)
  if(_start STREQUAL "${_program_dir}/" AND NOT IS_SYMLINK "${_path}")
    string(SUBSTRING "${_file}" ${_length} -1 _relative)
    if(_relative MATCHES "^(puppy_f|puppy_m|tep_kleider)/")
      set(_built "${ZARVEL_SAMPLES_DIR}/${_relative}")
      set(_same FALSE)
      if(EXISTS "${_built}")
        file(SHA256 "${_path}" _installed_hash)
        file(SHA256 "${_built}" _built_hash)
        if(_installed_hash STREQUAL _built_hash)
          set(_same TRUE)
        endif()
      endif()
      if(NOT _same)
        list(APPEND _kept "${_path}")
        continue()
      endif()
    endif()
  endif()
  message(STATUS "Removing: ${_path}")
  file(REMOVE "${_path}")
  get_filename_component(_folder "${_path}" DIRECTORY)
  list(APPEND _folders "${_folder}")
endforeach()

# Folders left empty, each one and then its parents, up to but not including the prefix.
list(REMOVE_DUPLICATES _folders)
set(_top "${_destdir}${_prefix}")
foreach(_folder IN LISTS _folders)
  while(IS_DIRECTORY "${_folder}")
    string(FIND "${_folder}" "${_top}/" _at)
    file(GLOB _children LIST_DIRECTORIES true "${_folder}/*" "${_folder}/.*")
    if(NOT _at EQUAL 0 OR _children)
      break()
    endif()
    message(STATUS "Removing empty folder: ${_folder}")
    file(REMOVE_RECURSE "${_folder}")
    get_filename_component(_folder "${_folder}" DIRECTORY)
  endwhile()
endforeach()

foreach(_file IN LISTS _kept)
  message(STATUS "Keeping your edited sample: ${_file}")
endforeach()
if(IS_DIRECTORY "${_destdir}${_program_dir}")
  message(STATUS "Keeping your files in ${_destdir}${_program_dir}")
endif()
