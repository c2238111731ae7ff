# What the Windows build needs besides MinGW-w64: the WebView2 SDK, a Brotli
# decoder, and a native embed tool. Included before the core and the assets.

# nlohmann/json is header-only; only its folder goes on the include path,
# never the build machine's /usr/include.
set(nlohmann_dir ${CMAKE_BINARY_DIR}/deps/nlohmann-include)
file(MAKE_DIRECTORY ${nlohmann_dir})
file(CREATE_LINK /usr/include/nlohmann ${nlohmann_dir}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${nlohmann_dir})

# --- Third-party pieces, fetched by pinned version into the build tree ------------
set(VELMORANE_DEPS_DIR ${CMAKE_BINARY_DIR}/deps)

# The WebView2 SDK (headers and loader) from NuGet, through `dotnet restore`.
set(VELMORANE_WEBVIEW2_VERSION 1.0.3719.77)
set(VELMORANE_WEBVIEW2_DIR ${VELMORANE_DEPS_DIR}/nuget/microsoft.web.webview2/${VELMORANE_WEBVIEW2_VERSION})
if(NOT EXISTS ${VELMORANE_WEBVIEW2_DIR}/build/native/include/WebView2.h)
  find_program(VELMORANE_DOTNET dotnet REQUIRED)
  message(STATUS "Restoring Microsoft.Web.WebView2 ${VELMORANE_WEBVIEW2_VERSION}")
  execute_process(
    COMMAND ${VELMORANE_DOTNET} restore ${CMAKE_SOURCE_DIR}/cmake/webview2/webview2.proj
      -p:WebView2PackagesPath=${VELMORANE_DEPS_DIR}/nuget/
      -p:WebView2Version=${VELMORANE_WEBVIEW2_VERSION}
      -p:BaseIntermediateOutputPath=${VELMORANE_DEPS_DIR}/webview2-restore/
    RESULT_VARIABLE restored)
  if(NOT restored EQUAL 0 OR NOT EXISTS ${VELMORANE_WEBVIEW2_DIR}/build/native/include/WebView2.h)
    message(FATAL_ERROR "dotnet restore of Microsoft.Web.WebView2 ${VELMORANE_WEBVIEW2_VERSION} failed")
  endif()
endif()
set(VELMORANE_WEBVIEW2_INCLUDE ${VELMORANE_WEBVIEW2_DIR}/build/native/include)
set(VELMORANE_WEBVIEW2_LOADER ${VELMORANE_WEBVIEW2_DIR}/build/native/x64/WebView2Loader.dll)

# Brotli's decoder from Debian's source package of the same version as the
# native libbrotli (Debian ships no MinGW build of it).
set(VELMORANE_BROTLI_DEBIAN_VERSION 1.0.9-2)
set(VELMORANE_BROTLI_DIR ${VELMORANE_DEPS_DIR}/brotli-${VELMORANE_BROTLI_DEBIAN_VERSION})
execute_process(
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/fetch-debian-source brotli ${VELMORANE_BROTLI_DEBIAN_VERSION}
    ${VELMORANE_BROTLI_DIR}
  RESULT_VARIABLE fetched)
if(NOT fetched EQUAL 0)
  message(FATAL_ERROR "fetching Debian's brotli ${VELMORANE_BROTLI_DEBIAN_VERSION} source failed")
endif()
file(GLOB VELMORANE_BROTLI_SOURCES ${VELMORANE_BROTLI_DIR}/c/common/*.c ${VELMORANE_BROTLI_DIR}/c/dec/*.c)
add_library(velmorane_brotlidec STATIC ${VELMORANE_BROTLI_SOURCES})
target_include_directories(velmorane_brotlidec SYSTEM PUBLIC ${VELMORANE_BROTLI_DIR}/c/include)
# The core links PkgConfig::BROTLI everywhere; here that name is this decoder.
add_library(PkgConfig::BROTLI INTERFACE IMPORTED)
target_link_libraries(PkgConfig::BROTLI INTERFACE velmorane_brotlidec)
# The encoder only for the unit tests, which compress what they serve.
file(GLOB VELMORANE_BROTLI_ENC_SOURCES ${VELMORANE_BROTLI_DIR}/c/enc/*.c)
add_library(velmorane_brotlienc STATIC EXCLUDE_FROM_ALL ${VELMORANE_BROTLI_ENC_SOURCES})
target_link_libraries(velmorane_brotlienc PUBLIC velmorane_brotlidec)

# --- The embed tool runs on the build machine: a native sub-build -------------------
if(NOT VELMORANE_EMBED_TOOL)
  include(ExternalProject)
  set(native ${CMAKE_BINARY_DIR}/native-tools)
  ExternalProject_Add(velmorane_native_tools
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${native}
    CMAKE_ARGS -DVELMORANE_BACKEND=none -DVELMORANE_TESTS=OFF -DCMAKE_BUILD_TYPE=Release
      -DVELMORANE_WERROR=${VELMORANE_WERROR}
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${native} --target velmorane_embed
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${native}/tools/embed/velmorane_embed)
  set(VELMORANE_EMBED_TOOL ${native}/tools/embed/velmorane_embed)
endif()

# MinGW's GCC 12 misreports std::string copies inlined at -O2 and above under
# -Wrestrict (GCC bug 105329); it is a false alarm, not a fault of ours.
list(APPEND VELMORANE_WARNINGS -Wno-restrict)
