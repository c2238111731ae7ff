// What the host asks of a platform's windows and web views. One backend per
// platform implements it (src/platform/<name>/); everything above it, the
// operation table included, is plain C++.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/window_options.hpp"

namespace velmorane {

struct Point {
  int x = 0;
  int y = 0;
};

struct Size {
  int width = 0;
  int height = 0;
};

// A monitor, every length in physical pixels.
struct MonitorInfo {
  std::optional<std::string> name;
  double scaleFactor = 1;
  Point position;
  Size size;
  Point workAreaPosition;
  Size workAreaSize;
};

// One top-level window and its web view. Physical pixels are logical pixels
// times the scale factor.
class ShellWindow {
 public:
  virtual ~ShellWindow() = default;
  virtual const std::string& label() const = 0;

  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void close() = 0;
  virtual void minimize() = 0;
  virtual void unminimize() = 0;
  virtual void setFocus() = 0;
  virtual void setAlwaysOnTop(bool onTop) = 0;
  virtual void setPosition(Point physical) = 0;  // the frame's top-left corner
  virtual void setSize(Size logical) = 0;        // the content area
  virtual void startDragging() = 0;              // with the pointer, until its button is released
  // As setPosition and setSize, then `done` once the window has the new
  // geometry (or the window manager has had a short while to apply it), so
  // that the next read sees it.
  virtual void requestPosition(Point physical, std::function<void()> done) {
    setPosition(physical);
    done();
  }
  virtual void requestSize(Size logical, std::function<void()> done) {
    setSize(logical);
    done();
  }

  virtual double scaleFactor() const = 0;
  virtual Point outerPosition() const = 0;  // physical
  virtual Size innerSize() const = 0;       // physical
  virtual Size outerSize() const = 0;       // physical, frame included
  virtual std::optional<MonitorInfo> currentMonitor() const = 0;
  virtual bool isVisible() const = 0;
};

class Shell {
 public:
  virtual ~Shell() = default;
  virtual ShellWindow* findWindow(std::string_view label) = 0;
  // Labels of the open windows, oldest first.
  virtual std::vector<std::string> windowLabels() const = 0;
  // Opens a window and loads its page; the reason when it cannot.
  virtual std::optional<std::string> createWindow(const WindowOptions& options) = 0;
};

}  // namespace velmorane
