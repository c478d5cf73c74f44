# Cross-building for 64-bit Windows with Debian's mingw-w64 (the posix thread model, which C++20's
# threads need). The programs link libgcc and libstdc++ statically, so an .exe runs alone; CTest
# runs the Windows programs under Wine.
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NEMBRA_MINGW_TRIPLET x86_64-w64-mingw32 CACHE STRING "Target triplet of the mingw-w64 toolchain")
find_program(CMAKE_C_COMPILER NAMES ${NEMBRA_MINGW_TRIPLET}-gcc-posix ${NEMBRA_MINGW_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${NEMBRA_MINGW_TRIPLET}-g++-posix ${NEMBRA_MINGW_TRIPLET}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${NEMBRA_MINGW_TRIPLET}-windres windres)

# Headers and libraries come from the target's sysroot only; programs run on the build machine.
# Packages installed for the target (a Nembra prefix given as CMAKE_PREFIX_PATH) are roots too.
set(CMAKE_FIND_ROOT_PATH /usr/${NEMBRA_MINGW_TRIPLET} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")

# CTest runs the Windows programs under Wine through wine-run.sh, which starts again a run that Wine
# ended before the program printed anything (see there).
find_program(NEMBRA_WINE NAMES wine wine64)
if(NEMBRA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${NEMBRA_WINE})
endif()
