# Installs the build into a fresh prefix. The installed app is run there with no display, so that
# it could not open a window even if it tried: it must start and say that it needs a graphical
# session. A probe put beside it in bin/ tells where the app looks for its line-search library.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()
foreach(file bin/skelvane Frameworks/libskelvane_linesearch.so Resources/regexSyntax.html Resources/exampleRegex.html
        Resources/exampleBackRefRegex.html Resources/exampleCondRegex.html Resources/scriptActionHelp.html)
    if(NOT EXISTS ${PREFIX}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
                        ${PREFIX}/bin/skelvane
    RESULT_VARIABLE status ERROR_VARIABLE errors TIMEOUT 60)
if(NOT status EQUAL 2 OR NOT errors MATCHES "needs a graphical session")
    message(FATAL_ERROR "the installed app did not start as it should without a display (${status}): ${errors}")
endif()
file(COPY ${PROBE} DESTINATION ${PREFIX}/bin)
get_filename_component(probe ${PROBE} NAME)
execute_process(COMMAND ${PREFIX}/bin/${probe}
    RESULT_VARIABLE status OUTPUT_VARIABLE found ERROR_VARIABLE errors TIMEOUT 60)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the probe failed (${status}): ${errors}")
endif()
string(FIND "${found}" "${PREFIX}/Frameworks/libskelvane_linesearch.so (found)" where)
if(where EQUAL -1)
    message(FATAL_ERROR "the installed app does not find its library: ${found}")
endif()
