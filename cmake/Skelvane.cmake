# One library per source folder: every .cpp/.h beside its CMakeLists.txt.
function(skelvane_add_library name)
    cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
        ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    set(compiled ${sources})
    list(FILTER compiled INCLUDE REGEX "\\.cpp$")
    if(NOT compiled)
        # A folder whose code has not been written yet still takes its place in the graph.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
        return()
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    skelvane_warnings(${name})
endfunction()

# Our own code stays clean of these warnings; SKELVANE_WERROR (on in scripts/build.sh and hence in
# CI) turns them into errors.
function(skelvane_warnings name)
    target_compile_options(${name} PRIVATE -Wall -Wextra -Wshadow)
    if(SKELVANE_WERROR)
        target_compile_options(${name} PRIVATE -Werror)
    endif()
endfunction()

# One test executable per folder: every *Test.cpp beside its CMakeLists.txt.
# GUI tests run on the offscreen platform.
function(skelvane_add_test name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_executable(${name} ${sources})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} skelvane_testmain GTest::gtest)
    target_compile_definitions(${name} PRIVATE SKELVANE_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
        SKELVANE_FRAMEWORKS_DIR="${SKELVANE_FRAMEWORKS_DIR}")
    skelvane_warnings(${name})
    # One variable only: a list would be split into separate properties on its way here. The
    # test main sets the rest, sanitizer options included.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
