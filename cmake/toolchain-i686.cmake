# Cross build for 32-bit Windows, the host's own platform, with mingw-w64 (posix
# threads); tests run under Wine's 32-bit loader where the machine runs 32-bit programs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QUILL_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
