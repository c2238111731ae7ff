# Builds the pages with Vite into this build tree's ui-dist, again whenever a
# UI source changes; each build tree has its own pages.
find_program(NPM_EXECUTABLE npm REQUIRED)
set(VELMORANE_UI_DIR ${CMAKE_SOURCE_DIR}/ui)
set(VELMORANE_UI_DIST ${CMAKE_BINARY_DIR}/ui-dist)

file(GLOB VELMORANE_UI_SOURCES CONFIGURE_DEPENDS
  ${VELMORANE_UI_DIR}/*.ts ${VELMORANE_UI_DIR}/*.tsx ${VELMORANE_UI_DIR}/*.html
  ${VELMORANE_UI_DIR}/*.json)
file(GLOB VELMORANE_UI_FOLDERS LIST_DIRECTORIES true CONFIGURE_DEPENDS ${VELMORANE_UI_DIR}/*)
foreach(folder ${VELMORANE_UI_FOLDERS})
  get_filename_component(name ${folder} NAME)
  if(IS_DIRECTORY ${folder} AND NOT name STREQUAL "node_modules" AND NOT name STREQUAL "dist")
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${folder}/*)
    list(APPEND VELMORANE_UI_SOURCES ${found})
  endif()
endforeach()

set(VELMORANE_UI_STAMP ${CMAKE_BINARY_DIR}/ui-dist.stamp)
add_custom_command(
  OUTPUT ${VELMORANE_UI_STAMP}
  COMMAND ${NPM_EXECUTABLE} run --silent build -- --outDir ${VELMORANE_UI_DIST} --emptyOutDir
  COMMAND ${CMAKE_COMMAND} -E touch ${VELMORANE_UI_STAMP}
  WORKING_DIRECTORY ${VELMORANE_UI_DIR}
  DEPENDS ${VELMORANE_UI_SOURCES}
  COMMENT "Building the pages (Vite) into ${VELMORANE_UI_DIST}"
  VERBATIM)
