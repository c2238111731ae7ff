#include "lib/dispatch.hpp"

namespace velmorane {

std::string requireString(const Json& args, const std::string& name, const std::string& op) {
  if (args.is_object()) {
    auto it = args.find(name);
    if (it != args.end() && it->is_string()) return it->get<std::string>();
  }
  throw ArgumentError("invalid args `" + name + "` for command `" + op + "`: expected a string");
}

}  // namespace velmorane
