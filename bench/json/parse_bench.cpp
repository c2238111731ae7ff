// Times the core's depth-checked JSON parse on the inputs that once took
// quadratic time, beside the library's callback parser it replaced.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lib/dispatch.hpp"

using velmorane::Json;

namespace {

// The former way: the depth checked in the parser's callback.
bool parseWithCallback(const std::string& text) {
  bool tooDeep = false;
  Json::parser_callback_t limit = [&tooDeep](int depth, Json::parse_event_t, Json&) {
    if (depth > velmorane::kMaxJsonDepth) tooDeep = true;
    return !tooDeep;
  };
  return !Json::parse(text, limit, false).is_discarded() && !tooDeep;
}

std::string emptyObjects(std::size_t count) {
  std::string text = "[";
  for (std::size_t i = 0; i < count; ++i) text += i == 0 ? "{}" : ",{}";
  return text + "]";
}

// A store of small tasks, close to `bytes` long.
std::string taskStore(std::size_t bytes) {
  std::string text = "{\"tasks\": [";
  for (std::size_t i = 0; text.size() < bytes - 200; ++i) {
    if (i != 0) text += ",";
    text += "{\"id\":\"t" + std::to_string(i) +
            "\",\"title\":\"Pay the bill\",\"due\":\"2027-01-02\",\"done\":false}";
  }
  return text + "]}";
}

template <typename F>
double seconds(F&& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  // Past this the former parser is left out: it would take minutes.
  const std::size_t callbackUpTo = std::getenv("BENCH_JSON_ALL") ? ~std::size_t{0} : 200000;
  std::printf("%-28s %10s %12s %14s\n", "input", "MiB", "parse s", "former parse s");
  for (std::size_t count : {50000u, 100000u, 200000u, 400000u, 800000u, 21000000u}) {
    const std::string text = emptyObjects(count);
    bool ok = false;
    const double now = seconds([&] { ok = velmorane::parseJsonWithinDepth(text).has_value(); });
    char label[64];
    std::snprintf(label, sizeof label, "%zu empty objects", count);
    std::printf("%-28s %10.1f %12.3f", label, text.size() / 1048576.0, now);
    if (count <= callbackUpTo) {
      std::printf(" %14.3f", seconds([&] { parseWithCallback(text); }));
    } else {
      std::printf(" %14s", "-");
    }
    std::printf("%s\n", ok ? "" : "  (refused!)");
  }
  for (std::size_t mib : {40u, 63u}) {
    const std::string text = taskStore(mib << 20);
    bool ok = false;
    const double now = seconds([&] { ok = velmorane::parseJsonWithinDepth(text).has_value(); });
    char label[64];
    std::snprintf(label, sizeof label, "tasks store of %zu MiB", mib);
    std::printf("%-28s %10.1f %12.3f %14s%s\n", label, text.size() / 1048576.0, now, "-",
                ok ? "" : "  (refused!)");
  }
  return 0;
}
