// Process entry, the same for every backend.
#include <string_view>

#include "lib/backend.hpp"
#include "lib/embedded.hpp"
#include "lib/host.hpp"

int main(int argc, char** argv) {
  bool automation = false;
  bool singleInstance = true;
#ifdef VELMORANE_AUTOMATION
  // Test runs start many copies in a row; the hand-over test opts back in.
  bool optedIn = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") automation = true;
    if (std::string_view(argv[i]) == "--single-instance") optedIn = true;
  }
  singleInstance = !automation || optedIn;
#else
  // The shipped program reads no command line.
  (void)argc;
  (void)argv;
#endif
  namespace embedded = velmorane::embedded;
  const velmorane::EmbeddedContent content{embedded::assets(), embedded::inlineHashes(),
                                           embedded::appConfig(), embedded::capabilities(),
                                           embedded::iconRgba()};
  return velmorane::runApplication(content, automation, velmorane::createBackend, singleInstance);
}
