# cmake --install: the program folder under lib/zarvel/ of the prefix (the program beside
# puppy_f/, puppy_m/ and the sample item tep_kleider/), links to its programs in bin/, and
# the desktop entry, icons, AppStream metadata and manual page under share/.
#
# The program finds its folder through /proc/self/exe, which names the file a link leads
# to, so bin/zarvel started by name still reads its puppies from lib/zarvel/.

set(ZARVEL_APP_ID org.zarvel.Zarvel)
set(ZARVEL_PROGRAM_DIR lib/zarvel)
set(ZARVEL_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/desktop)

set(ZARVEL_LINKED_PROGRAMS zarvel)
if(TARGET zarvel-cli)
  list(APPEND ZARVEL_LINKED_PROGRAMS zarvel-cli)
endif()
install(TARGETS ${ZARVEL_LINKED_PROGRAMS} RUNTIME DESTINATION ${ZARVEL_PROGRAM_DIR})

install(CODE "include(\"${CMAKE_SOURCE_DIR}/cmake/InstallSteps.cmake\")")
install(CODE "zarvel_install_samples(\"${CMAKE_RUNTIME_OUTPUT_DIRECTORY}\"
                                     \"\${CMAKE_INSTALL_PREFIX}/${ZARVEL_PROGRAM_DIR}\")")
foreach(program IN LISTS ZARVEL_LINKED_PROGRAMS)
  install(CODE "zarvel_install_link(\"\${CMAKE_INSTALL_PREFIX}/bin/${program}\"
                                    \"../${ZARVEL_PROGRAM_DIR}/${program}\")")
endforeach()

install(CODE "zarvel_install_desktop_entry(\"${ZARVEL_DESKTOP_DIR}/${ZARVEL_APP_ID}.desktop.in\"
                                           \"\${CMAKE_INSTALL_PREFIX}/bin/zarvel\"
                                           \"${CMAKE_BINARY_DIR}/desktop\"
                                           \"\${CMAKE_INSTALL_PREFIX}/share/applications\")")
install(FILES ${ZARVEL_DESKTOP_DIR}/${ZARVEL_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${ZARVEL_DESKTOP_DIR}/icons/${ZARVEL_APP_ID}.svg
        DESTINATION share/icons/hicolor/scalable/apps)
foreach(size 48 256)
  install(FILES ${ZARVEL_DESKTOP_DIR}/icons/${size}/${ZARVEL_APP_ID}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()

# The manual page of zarvel-cli, made by help2man from its --help and --version.
if(TARGET zarvel-cli)
  find_program(HELP2MAN help2man)
  if(HELP2MAN)
    set(ZARVEL_CLI_MAN ${CMAKE_BINARY_DIR}/zarvel-cli.1)
    add_custom_command(
      OUTPUT ${ZARVEL_CLI_MAN}
      COMMAND ${HELP2MAN} --no-info --section=1
              "--name=check and render item folders of the sprite editor Zarvel"
              --output=${ZARVEL_CLI_MAN} $<TARGET_FILE:zarvel-cli>
      DEPENDS zarvel-cli
      COMMENT "Writing the manual page of zarvel-cli from its --help"
      VERBATIM)
    add_custom_target(zarvel_cli_man ALL DEPENDS ${ZARVEL_CLI_MAN})
    install(FILES ${ZARVEL_CLI_MAN} DESTINATION share/man/man1)
  else()
    message(WARNING "help2man not found: zarvel-cli gets no manual page (apt-get install help2man)")
  endif()
endif()

# `cmake --build build --target uninstall` takes back the last install from this build
# folder (see Uninstall.cmake for what it keeps).
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DZARVEL_MANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -DZARVEL_SAMPLES_DIR=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
          -DZARVEL_PROGRAM_DIR=${ZARVEL_PROGRAM_DIR}
          -P ${CMAKE_SOURCE_DIR}/cmake/Uninstall.cmake
  COMMENT "Removing the installed program, keeping your own files"
  VERBATIM)
