# Scripts the host injects into pages live in files of their own, so that
# they can be tested as JavaScript; the C++ gets their text from a header
# made here when CMake configures (and again whenever the file changes).
set(VELMORANE_TEXT_ROOT ${CMAKE_BINARY_DIR}/generated/text)

# velmorane_text_header(<file> <header name> <constant name>): writes
# ${VELMORANE_TEXT_ROOT}/scripts/<header name> defining
# velmorane::scripts::<constant name> as a std::string_view of the file.
function(velmorane_text_header file header name)
  file(READ ${file} content)
  if(content MATCHES "\\)text\"")
    message(FATAL_ERROR "${file} holds )text\", which ends the raw string it is embedded in")
  endif()
  file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${file})
  set(out ${VELMORANE_TEXT_ROOT}/scripts/${header})
  # Written beside and copied only when different, so a fresh configure does
  # not rebuild what includes it.
  file(WRITE ${out}.new "// Made by CMake from ${shown}; edit that file instead.
#pragma once

#include <string_view>

namespace velmorane::scripts {

inline constexpr std::string_view ${name} = R\"text(${content})text\";

}  // namespace velmorane::scripts
")
  configure_file(${out}.new ${out} COPYONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
endfunction()
