# Third-party code of the Windows build, compiled from the sources Debian
# ships: Duktape (duktape-dev) and GoogleTest (googletest).
set(QM_DUKTAPE_SOURCE /usr/share/duktape CACHE PATH "Folder holding duktape.c and duktape.h")
add_library(qm_duktape STATIC ${QM_DUKTAPE_SOURCE}/duktape.c)
target_include_directories(qm_duktape SYSTEM PUBLIC ${QM_DUKTAPE_SOURCE})
target_compile_options(qm_duktape PRIVATE -w)
set(DUKTAPE_LIBRARY qm_duktape)

set(QM_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source tree")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${QM_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# Test and tool executables run under the emulator with an 8 MB stack, the
# script engine's recursion limits being set for that size, as on Linux.
add_link_options(-Wl,--stack,8388608)

# CLI11 (libcli11-dev) is header-only; its folder alone is put on the include
# path, never the host's /usr/include, whose headers are not mingw-w64's.
set(QM_CLI11_HEADERS /usr/include/CLI CACHE PATH "Folder holding CLI11's CLI.hpp")
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/cli11)
file(CREATE_LINK ${QM_CLI11_HEADERS} ${CMAKE_BINARY_DIR}/cli11/CLI SYMBOLIC)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/cli11)
