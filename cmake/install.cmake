# Installs the program for Linux desktops and describes its Debian package.
# `cmake --install` uses CMAKE_INSTALL_PREFIX (/usr/local unless set) and
# honours DESTDIR; the .deb installs under /usr.
include(GNUInstallDirs)

set(VELMORANE_APP_ID com.velmorane.widget)
set(VELMORANE_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging/linux)

install(TARGETS velmorane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${VELMORANE_PACKAGING_DIR}/${VELMORANE_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VELMORANE_PACKAGING_DIR}/${VELMORANE_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# One hicolor entry per PNG size in icons/ (icon-<N>.png is N x N), named
# after the identifier so the desktop entry's Icon= finds it.
file(GLOB VELMORANE_ICON_PNGS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/icons/icon-*.png)
if(NOT VELMORANE_ICON_PNGS)
  message(FATAL_ERROR "no icons/icon-<size>.png to install")
endif()
foreach(png ${VELMORANE_ICON_PNGS})
  get_filename_component(name ${png} NAME_WE)
  string(REGEX REPLACE "^icon-" "" size ${name})
  if(NOT size MATCHES "^[0-9]+$")
    message(FATAL_ERROR "icon file name without a pixel size: ${png}")
  endif()
  install(FILES ${png}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${VELMORANE_APP_ID}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/icons/velmorane.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME ${VELMORANE_APP_ID}.svg)

# Debian package (`cpack -G DEB`).
set(CPACK_PACKAGE_NAME velmorane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velmorane developers")
set(CPACK_PACKAGE_CONTACT "Velmorane developers <hello@velmorane.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "A lightweight desktop widget showing the time and Nepali (BS) date")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "A small always-on-top desk widget that shows the time beside today's date\n"
  "in the Bikram Sambat (Nepali) calendar, with a month calendar, a task list\n"
  "with deadlines and an optional hourly chime. It runs entirely offline.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://velmorane.example.org/")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps lists what the executable links (GTK 3, WebKitGTK 4.1,
# Brotli, ...) with minimum versions. Named here: the Devanagari font for the
# Nepali display, which is never linked, and libdbusmenu-glib for the tray
# menu, which the linker drops while no code calls it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libdbusmenu-glib4, fonts-noto-core")
# Directories in the package get the usual 0755 whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
