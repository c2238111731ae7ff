// One table from operation name to handler, one permission check before it,
// one place that builds the reply. Platform-free.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace velmorane {

using Json = nlohmann::json;

// Who is calling: the label of the calling window and the address its page
// was loaded from.
struct CallContext {
  std::string label;
  std::string pageUrl;
};

// Settles one call exactly once. Handlers may keep it and answer later (for
// example after a save on the worker), but always on the main thread.
class Reply {
 public:
  using Sink = std::function<void(bool ok, const Json& valueOrMessage)>;
  explicit Reply(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

  void value(const Json& v) const { settle(true, v); }
  void error(const std::string& message) const { settle(false, Json(message)); }
  bool settled() const { return state_->done; }

 private:
  struct State {
    explicit State(Sink s) : sink(std::move(s)) {}
    Sink sink;
    bool done = false;
  };
  void settle(bool ok, const Json& payload) const {
    if (state_->done) return;
    state_->done = true;
    state_->sink(ok, payload);
  }
  std::shared_ptr<State> state_;
};

// Thrown by handlers for bad arguments; turned into an error reply.
struct ArgumentError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using OpHandler = std::function<void(const CallContext&, const Json& args, const Reply&)>;

// Reads a required string argument, or throws the argument error that names
// the argument and the operation.
std::string requireString(const Json& args, const std::string& name, const std::string& op);

}  // namespace velmorane
