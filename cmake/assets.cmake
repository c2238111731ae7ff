# Compresses the built pages and embeds them with the checked configuration and the
# icon; a malformed configuration or a missing icon stops the build here.
set(VELMORANE_GENERATED_ASSETS ${CMAKE_BINARY_DIR}/generated/embedded_assets.cpp)
file(GLOB VELMORANE_CAPABILITY_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/config/capabilities/*.json)

if(VELMORANE_EMBED_TOOL)
  set(embed_command ${VELMORANE_EMBED_TOOL})
  set(embed_depends ${VELMORANE_EMBED_TOOL})
else()
  set(embed_command velmorane_embed)
  set(embed_depends velmorane_embed)
endif()
add_custom_command(
  OUTPUT ${VELMORANE_GENERATED_ASSETS}
  COMMAND ${embed_command}
    --root ${CMAKE_SOURCE_DIR}
    --dist ${VELMORANE_UI_DIST}
    --config ${CMAKE_SOURCE_DIR}/config/app.json
    --capabilities ${CMAKE_SOURCE_DIR}/config/capabilities
    --out ${VELMORANE_GENERATED_ASSETS}
  DEPENDS ${embed_depends} ${VELMORANE_UI_STAMP} ${CMAKE_SOURCE_DIR}/config/app.json
    ${VELMORANE_CAPABILITY_FILES} ${CMAKE_SOURCE_DIR}/icons/icon-32.rgba
  COMMENT "Embedding the pages, configuration and icon"
  VERBATIM)
