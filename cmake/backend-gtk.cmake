# The Linux backend: GTK 3 and WebKitGTK 4.1 on X11, the tray over D-Bus.
pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(DBUSMENU REQUIRED IMPORTED_TARGET dbusmenu-glib-0.4)
# The host runs on GDK's X11 backend; the tray talks to X11 directly too.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)

file(GLOB VELMORANE_BACKEND_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/linux/*.cpp)
add_executable(velmorane ${CMAKE_SOURCE_DIR}/src/main/main.cpp ${VELMORANE_BACKEND_SOURCES}
  ${VELMORANE_GENERATED_ASSETS})
target_include_directories(velmorane PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(velmorane PRIVATE velmorane_core PkgConfig::GTK PkgConfig::WEBKIT PkgConfig::DBUSMENU
  PkgConfig::X11)
target_compile_options(velmorane PRIVATE ${VELMORANE_WARNINGS})

include(cmake/install.cmake)
