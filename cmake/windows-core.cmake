# Windows build entry until the core's backend selection lands: the core and
# the Windows backend, cross-compiled.
find_package(Threads REQUIRED)
set(VELMORANE_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Werror)

# nlohmann/json is header-only; only its folder is put on the include path,
# never the build machine's /usr/include.
set(nlohmann_dir ${CMAKE_BINARY_DIR}/deps/nlohmann-include)
file(MAKE_DIRECTORY ${nlohmann_dir})
file(CREATE_LINK /usr/include/nlohmann ${nlohmann_dir}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${nlohmann_dir})

include(cmake/windows-deps.cmake)
include(cmake/ui.cmake)
include(cmake/assets.cmake)

file(GLOB VELMORANE_CORE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/lib/*.cpp)
list(FILTER VELMORANE_CORE_SOURCES EXCLUDE REGEX "/store(_file)?\\.cpp$")
list(APPEND VELMORANE_CORE_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/windows/files.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/windows/text.cpp)
add_library(velmorane_core STATIC ${VELMORANE_CORE_SOURCES})
target_include_directories(velmorane_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(velmorane_core PUBLIC nlohmann_json::nlohmann_json PkgConfig::BROTLI Threads::Threads)
target_compile_options(velmorane_core PRIVATE ${VELMORANE_WARNINGS} -Wno-error=restrict)

include(cmake/backend-win32.cmake)
