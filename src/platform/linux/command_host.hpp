// The program's own commands, done with GTK and GIO.
#pragma once

#include <string>

#include "lib/dispatch.hpp"

namespace velmorane::gtk {

class Application;

class CommandHostLinux final : public CommandHost {
 public:
  explicit CommandHostLinux(Application& app) : app_(app) {}
  void hideMainWindow() override;
  void quit() override;
  void launchDefaultHandler(const std::string& uri) override;

 private:
  Application& app_;
};

}  // namespace velmorane::gtk
