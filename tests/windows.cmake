# The Windows suites: those that test behaviour through the public API, cross-built and run under the
# emulator (Wine). Suites of the X11 stand-in's own internals stay Linux-only.

# GoogleTest built for the target from its sources (Debian's googletest package puts them in /usr/src).
set(NEMBRA_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources, built for the Windows tests")
if(NOT EXISTS ${NEMBRA_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's sources are missing at ${NEMBRA_GTEST_SOURCE_DIR} (run scripts/setup.sh)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${NEMBRA_GTEST_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

# The desktop driver (driver.h over the system's calls) and PNG reading through the system's codecs.
add_library(testdriver STATIC support/driver.cpp support/driver_win32.cpp support/childprocess.cpp support/png_win32.cpp)
target_include_directories(testdriver PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_link_libraries(testdriver PUBLIC gdi32 user32 windowscodecs ole32 PRIVATE nembra_warnings)

add_library(win_test_main STATIC support/win32_main.cpp)
target_include_directories(win_test_main PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_link_libraries(win_test_main PUBLIC gtest testdriver PRIVATE nembra_warnings)

# The GL call recorder, for the suites where the calls themselves are the contract.
add_library(glrecorder OBJECT support/glrecorder.cpp)
target_include_directories(glrecorder PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_link_libraries(glrecorder PUBLIC OpenGL::GL PRIVATE nembra_warnings)

set(windows_suites window demo state lights projection geometry scene effects texture bmp keyboard navigation statusbar button bitmaps region text msgbox)
# Suites that find their windows by title, send input to them or read the screen: all processes share
# one desktop here (on Linux each has an X server of its own), so their tests run alone.
set(desktop_suites window demo keyboard navigation statusbar button bitmaps msgbox)
foreach(suite IN LISTS windows_suites)
  set(name ${suite}_test)
  add_executable(${name} ${suite}_test.cpp)
  target_link_libraries(${name} PRIVATE nembra win_test_main nembra_warnings)
  set(lock "")
  if(suite IN_LIST desktop_suites)
    set(lock RUN_SERIAL TRUE)
  endif()
  # Every test in a process of its own, as on Linux; a persistent wineserver keeps that cheap.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES PROPERTIES TIMEOUT 300 LABELS windows ${lock})
endforeach()

# Shows one message box and prints the answer: the message-box suite drives it from outside.
add_executable(nembra-msgbox-probe support/msgbox_probe.cpp)
target_link_libraries(nembra-msgbox-probe PRIVATE nembra nembra_warnings)
add_dependencies(msgbox_test nembra-msgbox-probe)

# Drives the GL window through whole-process scenarios: the window suite's fatal messages.
add_executable(nembra-window-probe support/window_probe.cpp)
target_link_libraries(nembra-window-probe PRIVATE nembra nembra_warnings)
add_dependencies(window_test nembra-window-probe)
# The demo's end to end run starts the demo of this build, with its images beside it.
add_dependencies(demo_test nembra-demo)

foreach(suite geometry_test lights_test effects_test scene_test)
  target_link_libraries(${suite} PRIVATE glrecorder)
endforeach()
target_link_libraries(scene_test PRIVATE nembra_demo_scene)
foreach(suite bmp_test texture_test)
  target_compile_definitions(${suite} PRIVATE NEMBRA_BMPSUITE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data/bmpsuite")
endforeach()
