# Compresses ui/dist and embeds it with the checked configuration and the
# icon; a malformed configuration or a missing icon stops the build here.
set(VELMORANE_GENERATED_ASSETS ${CMAKE_BINARY_DIR}/generated/embedded_assets.cpp)
file(GLOB VELMORANE_CAPABILITY_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/config/capabilities/*.json)

# A cross build runs a native tool (VELMORANE_EMBED_TOOL) instead of its own.
if(NOT VELMORANE_EMBED_TOOL)
  set(VELMORANE_EMBED_TOOL velmorane_embed)
  set(VELMORANE_EMBED_DEPENDS velmorane_embed)
endif()
add_custom_command(
  OUTPUT ${VELMORANE_GENERATED_ASSETS}
  COMMAND ${VELMORANE_EMBED_TOOL}
    --root ${CMAKE_SOURCE_DIR}
    --dist ${VELMORANE_UI_DIST}
    --config ${CMAKE_SOURCE_DIR}/config/app.json
    --capabilities ${CMAKE_SOURCE_DIR}/config/capabilities
    --out ${VELMORANE_GENERATED_ASSETS}
  DEPENDS ${VELMORANE_EMBED_DEPENDS} ${VELMORANE_UI_STAMP} ${CMAKE_SOURCE_DIR}/config/app.json
    ${VELMORANE_CAPABILITY_FILES} ${CMAKE_SOURCE_DIR}/icons/icon-32.rgba
  COMMENT "Embedding the pages, configuration and icon"
  VERBATIM)
