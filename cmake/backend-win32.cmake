# The Windows program, cross-compiled with MinGW-w64 (cmake/mingw-w64-x86_64.cmake):
# resources, the backend, the executable and the tests that run under Wine.

# --- Resources: icon, version, manifest ----------------------------------------------
enable_language(RC)
find_program(VELMORANE_ICOTOOL icotool REQUIRED)
set(VELMORANE_WIN_GENERATED ${CMAKE_BINARY_DIR}/generated/windows)
set(VELMORANE_ICO ${VELMORANE_WIN_GENERATED}/velmorane.ico)
set(VELMORANE_ICON_SIZES 16 24 32 48 64 256)
set(ico_inputs "")
set(ico_args "")
foreach(size ${VELMORANE_ICON_SIZES})
  list(APPEND ico_inputs ${CMAKE_SOURCE_DIR}/icons/icon-${size}.png)
  list(APPEND ico_args --raw=${CMAKE_SOURCE_DIR}/icons/icon-${size}.png)
endforeach()
add_custom_command(
  OUTPUT ${VELMORANE_ICO}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELMORANE_WIN_GENERATED}
  COMMAND ${VELMORANE_ICOTOOL} --create --output=${VELMORANE_ICO} ${ico_args}
  DEPENDS ${ico_inputs}
  COMMENT "Making velmorane.ico from icons/"
  VERBATIM)

# The identity comes from config/app.json, as everywhere else.
file(READ ${CMAKE_SOURCE_DIR}/config/app.json app_json)
string(JSON VELMORANE_PRODUCT_NAME GET ${app_json} productName)
string(JSON VELMORANE_VERSION GET ${app_json} version)
string(JSON VELMORANE_DESCRIPTION GET ${app_json} description)
string(JSON VELMORANE_IDENTIFIER GET ${app_json} identifier)
string(REPLACE "." "," VELMORANE_VERSION_COMMAS "${VELMORANE_VERSION}.0")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/config/app.json)
set(VELMORANE_WIN_SOURCE ${CMAKE_SOURCE_DIR}/src/platform/windows)
set(VELMORANE_MANIFEST ${VELMORANE_WIN_SOURCE}/velmorane.manifest)
configure_file(${VELMORANE_WIN_SOURCE}/velmorane.rc.in ${VELMORANE_WIN_GENERATED}/velmorane.rc @ONLY)
set_source_files_properties(${VELMORANE_WIN_GENERATED}/velmorane.rc PROPERTIES
  OBJECT_DEPENDS "${VELMORANE_ICO};${VELMORANE_MANIFEST}")

# --- The backend and the program ------------------------------------------------------
# The core's file facilities on Windows use the shell's known folders.
target_link_libraries(velmorane_core PUBLIC shell32 ole32)
# files.cpp, store_file.cpp and text.cpp are the core's file facilities on Windows.
file(GLOB VELMORANE_WIN_SOURCES CONFIGURE_DEPENDS ${VELMORANE_WIN_SOURCE}/*.cpp)
list(FILTER VELMORANE_WIN_SOURCES EXCLUDE REGEX "/(files|store_file|text)\\.cpp$")
add_library(velmorane_windows STATIC ${VELMORANE_WIN_SOURCES})
velmorane_text_header(${VELMORANE_WIN_SOURCE}/bridge_post.js windows_bridge_post.hpp
  kWindowsBridgePost)
target_include_directories(velmorane_windows PUBLIC ${CMAKE_SOURCE_DIR}/src)
# EventToken.h first: MinGW's own is spelt eventtoken.h.
target_include_directories(velmorane_windows SYSTEM PUBLIC ${VELMORANE_WIN_SOURCE}/include
  ${VELMORANE_WEBVIEW2_INCLUDE})
target_compile_definitions(velmorane_windows PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
  _WIN32_WINNT=0x0A00 WINVER=0x0A00)
target_link_libraries(velmorane_windows PUBLIC velmorane_core ole32 oleaut32 shell32 shlwapi user32
  gdi32 advapi32 dwmapi uuid comctl32)
# COM objects end through Release, never through a base's destructor.
target_compile_options(velmorane_windows PRIVATE ${VELMORANE_WARNINGS} -Wno-non-virtual-dtor)

# One file, static C and C++ runtimes: only Windows' own DLLs are imported.
set(VELMORANE_WIN_STATIC -static -static-libgcc -static-libstdc++)
add_executable(velmorane WIN32 ${CMAKE_SOURCE_DIR}/src/main/main.cpp ${VELMORANE_GENERATED_ASSETS}
  ${VELMORANE_WIN_GENERATED}/velmorane.rc)
set_target_properties(velmorane PROPERTIES OUTPUT_NAME velmorane SUFFIX .exe)
target_link_libraries(velmorane PRIVATE velmorane_windows)
# Release builds ship without symbols (half the file).
target_link_options(velmorane PRIVATE ${VELMORANE_WIN_STATIC} $<$<CONFIG:Release>:-s>)
target_compile_options(velmorane PRIVATE ${VELMORANE_WARNINGS})
if(VELMORANE_AUTOMATION)
  target_compile_definitions(velmorane PRIVATE VELMORANE_AUTOMATION=1)
endif()
# The loader is looked for beside the program; the installer ships what sits here.
add_custom_command(TARGET velmorane POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VELMORANE_WEBVIEW2_LOADER} $<TARGET_FILE_DIR:velmorane>/WebView2Loader.dll
  VERBATIM)

# --- Tests under Wine ---------------------------------------------------------------------
if(VELMORANE_TESTS)
  enable_testing()
  # GoogleTest from Debian's source package, built for Windows.
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  include(GoogleTest)
  # Tests are listed when CTest runs them (under Wine, with its prefix set up
  # by tests/windows/run), not while building.
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

  add_executable(velmorane_windows_test ${CMAKE_SOURCE_DIR}/tests/windows/backend_test.cpp)
  target_link_libraries(velmorane_windows_test PRIVATE velmorane_windows gtest_main)
  target_link_options(velmorane_windows_test PRIVATE ${VELMORANE_WIN_STATIC})
  target_compile_options(velmorane_windows_test PRIVATE ${VELMORANE_WARNINGS})
  target_compile_definitions(velmorane_windows_test PRIVATE
    VELMORANE_SOURCE_DIR="Z:${CMAKE_SOURCE_DIR}")
  add_custom_command(TARGET velmorane_windows_test POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VELMORANE_WEBVIEW2_LOADER}
      $<TARGET_FILE_DIR:velmorane_windows_test>/WebView2Loader.dll
    VERBATIM)
  gtest_discover_tests(velmorane_windows_test TEST_PREFIX "windows." DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120)

  # A notification area that refuses the icon at first (tests/windows/e2e).
  add_executable(velmorane_fake_tray ${CMAKE_SOURCE_DIR}/tests/windows/fake-tray/fake_tray.cpp)
  set_target_properties(velmorane_fake_tray PROPERTIES OUTPUT_NAME fake-tray
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(velmorane_fake_tray PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN
    NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
  target_link_libraries(velmorane_fake_tray PRIVATE user32)
  target_link_options(velmorane_fake_tray PRIVATE ${VELMORANE_WIN_STATIC})
  target_compile_options(velmorane_fake_tray PRIVATE ${VELMORANE_WARNINGS})
endif()

# --- The WebView2 double the end-to-end tests run the program against -------------------
add_subdirectory(${CMAKE_SOURCE_DIR}/tests/windows/webview2-double
  ${CMAKE_BINARY_DIR}/webview2-double-build)
