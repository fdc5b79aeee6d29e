# Cross-builds the native Windows program with MinGW-w64 (64-bit, POSIX
# threads, so that std::thread and friends work in tests).
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Lets ctest and test discovery run the .exe files here through Wine.
find_program(SPINVIEW_WINE NAMES wine64 wine)
if(SPINVIEW_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SPINVIEW_WINE})
endif()

# assimp, meshoptimizer and what they need, built for MinGW-w64 by
# scripts/mingw-deps.sh into a prefix of its cache: found like the
# toolchain's own libraries.
set(SPINVIEW_MINGW_DEPS "" CACHE PATH "Prefix of the MinGW-w64 builds of assimp and meshoptimizer")
if(SPINVIEW_MINGW_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${SPINVIEW_MINGW_DEPS})
  # A prefix of other versions or another recipe replaces the packages an
  # earlier configuration found in the last one.
  foreach(package assimp meshoptimizer draco)
    if(DEFINED CACHE{${package}_DIR})
      cmake_path(IS_PREFIX SPINVIEW_MINGW_DEPS "$CACHE{${package}_DIR}" in_prefix)
      if(NOT in_prefix)
        unset(${package}_DIR CACHE)
      endif()
    endif()
  endforeach()
endif()
