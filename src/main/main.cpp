// Process entry, the same for every backend.
#include <string_view>

#include "lib/backend.hpp"
#include "lib/embedded.hpp"
#include "lib/host.hpp"

int main(int argc, char** argv) {
  bool automation = false;
#ifdef VELMORANE_AUTOMATION
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") automation = true;
  }
#else
  // The shipped program reads no command line.
  (void)argc;
  (void)argv;
#endif
  namespace embedded = velmorane::embedded;
  const velmorane::EmbeddedContent content{embedded::assets(), embedded::inlineHashes(),
                                           embedded::appConfig(), embedded::capabilities(),
                                           embedded::iconRgba()};
  return velmorane::runApplication(content, automation, velmorane::createBackend);
}
