# Installs the build into a fresh prefix and runs the installed app's --help there, with no
# display, so that it could not open a window even if it tried.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()
foreach(file bin/skelvane Frameworks/libskelvane_linesearch.so)
    if(NOT EXISTS ${PREFIX}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
                        ${PREFIX}/bin/skelvane --help
    RESULT_VARIABLE status OUTPUT_VARIABLE help ERROR_VARIABLE errors TIMEOUT 60)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "skelvane --help failed (${status}): ${errors}")
endif()
string(FIND "${help}" "${PREFIX}/Frameworks/libskelvane_linesearch.so (found)" found)
if(found EQUAL -1)
    message(FATAL_ERROR "the installed app does not find its library:\n${help}")
endif()
string(FIND "${help}" "--log=FILE" options)
if(options EQUAL -1)
    message(FATAL_ERROR "--help does not print the options:\n${help}")
endif()
