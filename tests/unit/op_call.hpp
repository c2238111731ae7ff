// Calls operations the way the bridge does once a call is allowed: through
// Dispatcher::call, so bad arguments and failures answer as they would in a page.
#pragma once

#include <memory>
#include <string>

#include "lib/dispatch.hpp"

namespace velmorane::test {

inline constexpr const char* kOurPage = "velmorane://localhost/index.html";

// One call's answer, as the page would see it.
struct Answer {
  int count = 0;  // how often it settled; exactly once is right
  bool settled = false;
  bool ok = false;
  Json payload;
};

// The answer may arrive later (after a save on the worker), so it is shared.
inline std::shared_ptr<Answer> callOp(const Dispatcher& dispatcher, const std::string& op,
                                      const Json& args = Json::object(),
                                      const std::string& label = "main") {
  auto answer = std::make_shared<Answer>();
  dispatcher.call(op, CallContext{label, kOurPage}, args,
                  Reply([answer](bool ok, const Json& payload) {
                    ++answer->count;
                    answer->settled = true;
                    answer->ok = ok;
                    answer->payload = payload;
                  }));
  return answer;
}

}  // namespace velmorane::test
