# 32-bit Windows, built only: this machine's Wine runs 64-bit programs alone.
set(QM_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
