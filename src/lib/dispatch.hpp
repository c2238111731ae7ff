// One table from operation name to handler, one permission check before it,
// one place that builds the reply. Platform-free.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmorane {

using Json = nlohmann::json;

// Deeper JSON is refused wherever it comes from (page messages, store files):
// nothing of ours nests like that, and copying, printing or comparing a value
// walks it recursively.
inline constexpr int kMaxJsonDepth = 64;

// Parses `text` without recursion and without building anything deeper than
// `kMaxJsonDepth`; nullopt for malformed or too deep text.
std::optional<Json> parseJsonWithinDepth(std::string_view text);

// Who is calling: the label of the calling window and the address its page
// was loaded from.
struct CallContext {
  std::string label;
  std::string pageUrl;
};

// Settles one call exactly once. Handlers may keep it and answer later (for
// example after a save on the worker), but always on the main thread. When
// the last copy goes unanswered the call still settles, as an error ("no
// answer"), so no page waits forever.
class Reply {
 public:
  using Sink = std::function<void(bool ok, const Json& valueOrMessage)>;
  explicit Reply(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

  void value(const Json& v) const { state_->settle(true, v); }
  void error(const std::string& message) const { state_->settle(false, Json(message)); }
  bool settled() const { return state_->done; }

 private:
  struct State {
    explicit State(Sink s) : sink(std::move(s)) {}
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    void settle(bool ok, const Json& payload);
    Sink sink;
    bool done = false;
  };
  std::shared_ptr<State> state_;
};

// The answer to a call that was dropped unanswered.
inline constexpr const char* kNoAnswer = "no answer";

// Thrown by handlers for bad arguments; turned into an error reply.
struct ArgumentError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using OpHandler = std::function<void(const CallContext&, const Json& args, const Reply&)>;

// Runs a task on the main thread (the one that owns windows and answers
// calls). Workers use it to hand results back.
using PostToMain = std::function<void(std::function<void()>)>;

// Shell and facility operations are "area.operation"; the program's own
// commands are bare names.
bool isCommandName(std::string_view op);

// An operation name or other page text for an error message: quoted, short.
std::string shownInError(std::string_view text);

// The table of operations. Names are "area.operation" for shell and facility
// operations and bare names for the program's own commands.
class Dispatcher {
 public:
  // Throws std::logic_error for a name already in the table: two areas
  // claiming one operation is a wiring fault, not a choice.
  void add(const std::string& op, OpHandler handler);
  bool has(const std::string& op) const { return table_.count(op) != 0; }

  // Runs the operation and answers through `reply`, now or later. Never
  // throws: an unknown name, bad arguments and any failure of the handler
  // become error answers. The bridge and the tests call operations this way.
  void call(const std::string& op, const CallContext& caller, const Json& args,
            const Reply& reply) const noexcept;

 private:
  std::map<std::string, OpHandler, std::less<>> table_;
};

// What the program's own commands ask of the host.
class CommandHost {
 public:
  virtual ~CommandHost() = default;
  // Hides the window labelled "main" if it exists; outcome ignored.
  virtual void hideMainWindow() = 0;
  // Ends the event loop with status 0.
  virtual void quit() = 0;
  // Hands an address to the desktop's default handler without waiting; an
  // argument vector, never a shell. Failures are ignored.
  virtual void launchDefaultHandler(const std::string& uri) = 0;
};

// Reads a required string argument, or throws the argument error that names
// the argument and the operation.
std::string requireString(const Json& args, const std::string& name, const std::string& op);

}  // namespace velmorane
