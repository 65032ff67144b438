set(CMAKE_C_COMPILER   ${QUILL_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUILL_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${QUILL_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${QUILL_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
if(QUILL_TRIPLE STREQUAL "x86_64-w64-mingw32")
  # wine64 is not on PATH; Debian puts its loader under /usr/lib/wine.
  find_program(QUILL_WINE64 NAMES wine64 PATHS /usr/lib/wine /usr/bin NO_CMAKE_FIND_ROOT_PATH)
  if(QUILL_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILL_WINE64})
  endif()
else()
  # Debian's wine32:i386 puts the 32-bit loader here. It is named even where it
  # is not installed yet (the tree may be configured before it is), so that the
  # tests are there; scripts/test runs them only where the machine can.
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine)
endif()
