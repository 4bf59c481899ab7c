# Steps of `cmake --install` that need the prefix of the install, which is known only then.
# Macros, not functions: what they add to CMAKE_INSTALL_MANIFEST_FILES must reach the
# install manifest.

# Copies the sample sprites the build wrote beside the program into the installed program
# folder. A file already installed is kept as it is: it may hold the user's edits of the
# sample item. Kept files stay in the install manifest, so that uninstalling removes them.
macro(zarvel_install_samples from to)
  file(GLOB_RECURSE _zarvel_samples RELATIVE "${from}" LIST_DIRECTORIES false
       "${from}/puppy_f/*" "${from}/puppy_m/*" "${from}/tep_kleider/*")
  if(NOT _zarvel_samples)
    message(FATAL_ERROR "No sample sprites in ${from}: build first")
  endif()
  foreach(_zarvel_sample IN LISTS _zarvel_samples)
    set(_zarvel_target "${to}/${_zarvel_sample}")
    if(EXISTS "$ENV{DESTDIR}${_zarvel_target}")
      message(STATUS "Keeping: $ENV{DESTDIR}${_zarvel_target}")
      list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_zarvel_target}")
    else()
      get_filename_component(_zarvel_folder "${_zarvel_target}" DIRECTORY)
      file(INSTALL DESTINATION "${_zarvel_folder}" TYPE FILE FILES "${from}/${_zarvel_sample}")
    endif()
  endforeach()
endmacro()

# A relative symbolic link `link` pointing at `target` (relative to the link's folder).
macro(zarvel_install_link link target)
  message(STATUS "Linking: $ENV{DESTDIR}${link} -> ${target}")
  get_filename_component(_zarvel_folder "$ENV{DESTDIR}${link}" DIRECTORY)
  file(MAKE_DIRECTORY "${_zarvel_folder}")
  file(REMOVE "$ENV{DESTDIR}${link}")
  file(CREATE_LINK "${target}" "$ENV{DESTDIR}${link}" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${link}")
endmacro()

# The desktop entry from its template, starting the program by its full path: bin/ of a
# per-user prefix is not always on the search path of the application menu. TryExec takes
# the path as a plain string (backslashes doubled), Exec as a quoted argument.
macro(zarvel_install_desktop_entry template program staging destination)
  # Exec's argument in quotes: backslash, quote, backquote and dollar escaped with a
  # backslash, and every backslash of that written twice in the file; per cent doubled.
  set(_zarvel_quoted "${program}")
  string(REPLACE "\\" "\\\\\\\\" _zarvel_quoted "${_zarvel_quoted}")
  foreach(_zarvel_char "\"" "`" "$")
    string(REPLACE "${_zarvel_char}" "\\\\${_zarvel_char}" _zarvel_quoted "${_zarvel_quoted}")
  endforeach()
  string(REPLACE "%" "%%" _zarvel_quoted "${_zarvel_quoted}")
  file(READ "${template}" _zarvel_entry)
  string(REPLACE "\\" "\\\\" _zarvel_path "${program}")
  string(REPLACE "@ZARVEL_EXEC_PATH@" "${_zarvel_path}" _zarvel_entry "${_zarvel_entry}")
  string(REPLACE "@ZARVEL_EXEC@" "\"${_zarvel_quoted}\"" _zarvel_entry "${_zarvel_entry}")
  get_filename_component(_zarvel_name "${template}" NAME_WLE)
  file(WRITE "${staging}/${_zarvel_name}" "${_zarvel_entry}")
  file(INSTALL DESTINATION "${destination}" TYPE FILE FILES "${staging}/${_zarvel_name}")
endmacro()
