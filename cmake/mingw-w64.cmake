# Cross build for 64-bit Windows with Debian's mingw-w64 (the -posix compilers,
# whose C++ runtime has std::mutex and friends). Tests run under Wine.
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# An application against an installed Windows build of Jaxtor:
#   cmake -S app -B app/build -DCMAKE_TOOLCHAIN_FILE=<jaxtor>/cmake/mingw-w64.cmake -DCMAKE_PREFIX_PATH=<prefix>
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(JX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${JX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${JX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${JX_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${JX_MINGW_TRIPLE})
# Prefixes the user names in CMAKE_PREFIX_PATH (a Jaxtor installed with
# `cmake --install build/windows-release --prefix <prefix>`) hold Windows files too:
# they become roots of their own, so find_package looks inside them instead of
# only below the mingw-w64 root. The host's own prefixes stay out of reach.
foreach(jx_prefix IN LISTS CMAKE_PREFIX_PATH)
  list(APPEND CMAKE_FIND_ROOT_PATH "${jx_prefix}")
endforeach()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread go inside each binary (-static, which unlike
# -static-libgcc -static-libstdc++ also covers winpthread), so libJaxtor.dll and
# the test executables need only the system's own DLLs.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test executables run through Wine; the test script prepares the prefix.
# Address-space randomisation off (setarch -R): Debian's 64-bit Wine has no
# preloader to reserve the fixed addresses Windows programs expect, and now and
# then a randomly placed mapping took the page of the shared user data, so the
# process ended with status 1 before running anything ("failed to map the
# shared user data: c0000018").
find_program(JX_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
find_program(JX_SETARCH setarch NO_CMAKE_FIND_ROOT_PATH)
if(JX_WINE AND JX_SETARCH)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${JX_SETARCH} -R ${JX_WINE})
elseif(JX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${JX_WINE})
endif()
