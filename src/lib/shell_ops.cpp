#include "lib/shell_ops.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "lib/origin.hpp"
#include "lib/widget_place.hpp"
#include "lib/window_shape.hpp"

namespace velmorane {

namespace {

[[noreturn]] void badArgument(const std::string& name, const std::string& op,
                              const std::string& expected) {
  throw ArgumentError("invalid args `" + name + "` for command `" + op + "`: expected " + expected);
}

double requireNumber(const Json& args, const std::string& name, const std::string& op, double min,
                     double max) {
  auto it = args.find(name);
  if (it == args.end() || !it->is_number()) badArgument(name, op, "a number");
  double n = it->get<double>();
  if (!std::isfinite(n) || n < min || n > max) {
    badArgument(name, op,
                "a number from " + std::to_string(static_cast<long>(min)) + " to " +
                    std::to_string(static_cast<long>(max)));
  }
  return n;
}

std::optional<bool> optionalBool(const Json& args, const std::string& name, const std::string& op) {
  auto it = args.find(name);
  if (it == args.end() || it->is_null()) return std::nullopt;
  if (!it->is_boolean()) badArgument(name, op, "a boolean");
  return it->get<bool>();
}

std::optional<int> optionalLength(const Json& args, const std::string& name, const std::string& op,
                                  int min) {
  auto it = args.find(name);
  if (it == args.end() || it->is_null()) return std::nullopt;
  return static_cast<int>(std::lround(requireNumber(args, name, op, min, kMaxWindowLength)));
}

Json pointJson(Point p) { return {{"x", p.x}, {"y", p.y}}; }
Json sizeJson(Size s) { return {{"width", s.width}, {"height", s.height}}; }

Json monitorJson(const std::optional<MonitorInfo>& m) {
  if (!m) return nullptr;
  return {{"name", m->name ? Json(*m->name) : Json(nullptr)},
          {"scaleFactor", m->scaleFactor},
          {"position", pointJson(m->position)},
          {"size", sizeJson(m->size)},
          {"workArea",
           {{"position", pointJson(m->workAreaPosition)}, {"size", sizeJson(m->workAreaSize)}}}};
}

using WindowAction = std::function<Json(NativeWindow&, const Json& args, const std::string& op)>;
// Answers through the reply, possibly later.
using DeferredWindowAction =
    std::function<void(NativeWindow&, const Json& args, const std::string& op, const Reply&)>;

// Window operations act on the window named by `label`, or the caller's own.
void addDeferredWindowOp(Dispatcher& dispatcher, Shell& shell, const std::string& name,
                         DeferredWindowAction action) {
  std::string op = "window." + name;
  dispatcher.add(op, [&shell, op, action = std::move(action)](
                         const CallContext& caller, const Json& args, const Reply& reply) {
    std::string label = caller.label;
    if (auto it = args.find("label"); it != args.end() && !it->is_null()) {
      if (!it->is_string()) badArgument("label", op, "a string");
      label = it->get<std::string>();
    }
    NativeWindow* window = shell.findWindow(label);
    if (!window) {
      reply.error("window not found: " + label);
      return;
    }
    action(*window, args, op, reply);
  });
}

void addWindowOp(Dispatcher& dispatcher, Shell& shell, const std::string& name,
                 WindowAction action) {
  addDeferredWindowOp(
      dispatcher, shell, name,
      [action = std::move(action)](NativeWindow& w, const Json& args, const std::string& op,
                                   const Reply& reply) { reply.value(action(w, args, op)); });
}

}  // namespace

int requirePixels(const Json& args, const std::string& name, const std::string& op) {
  constexpr double kLimit = kMaxWindowLength * 8.0;
  return static_cast<int>(std::lround(requireNumber(args, name, op, -kLimit, kLimit)));
}

namespace {

void boundByWorkArea(Size& logicalSize, const std::optional<MonitorInfo>& monitor) {
  // No larger than the monitor's work area: a window past it shows nothing
  // more and costs the display server its every pixel.
  if (!monitor || monitor->scaleFactor <= 0) return;
  const auto logical = [&](int physical) {
    return std::max(1, static_cast<int>(std::floor(physical / monitor->scaleFactor)));
  };
  if (monitor->workAreaSize.width > 0)
    logicalSize.width = std::min(logicalSize.width, logical(monitor->workAreaSize.width));
  if (monitor->workAreaSize.height > 0)
    logicalSize.height = std::min(logicalSize.height, logical(monitor->workAreaSize.height));
}

// Logical pixels between a new window and the one that opened it, and what
// a window manager's frame adds above a decorated window's content.
constexpr int kBesideGap = 12;
constexpr int kFrameAllowance = 40;

// A window with no position of its own opens beside its opener, inside the
// opener's work area: the always-on-top widget would otherwise cover it.
void placeBesideOpener(WindowOptions& options, const NativeWindow& opener,
                       const std::optional<MonitorInfo>& monitor) {
  if (options.x || options.y || !monitor || monitor->scaleFactor <= 0) return;
  const double scale = monitor->scaleFactor;
  const auto physical = [scale](int logical) {
    return static_cast<int>(std::lround(logical * scale));
  };
  const Point at = opener.outerPosition();
  const Size extent = opener.outerSize();
  const Rect anchor{at.x, at.y, extent.width, extent.height};
  const Rect area{monitor->workAreaPosition.x, monitor->workAreaPosition.y,
                  monitor->workAreaSize.width, monitor->workAreaSize.height};
  if (area.width <= 0 || area.height <= 0) return;
  const Size size{physical(options.width),
                  physical(options.height + (options.decorations ? kFrameAllowance : 0))};
  const Point place = placeBeside(anchor, size, area, physical(kBesideGap));
  options.x = static_cast<int>(std::lround(place.x / scale));
  options.y = static_cast<int>(std::lround(place.y / scale));
  options.center = false;
}

}  // namespace

void addWindowOps(Dispatcher& dispatcher, Shell& shell) {
  auto simple = [&](const std::string& name, void (NativeWindow::*method)()) {
    addWindowOp(dispatcher, shell, name,
                [method](NativeWindow& w, const Json&, const std::string&) {
                  (w.*method)();
                  return Json(nullptr);
                });
  };
  simple("show", &NativeWindow::show);
  simple("hide", &NativeWindow::hide);
  simple("close", &NativeWindow::close);
  simple("minimize", &NativeWindow::minimize);
  simple("unminimize", &NativeWindow::unminimize);
  simple("set_focus", &NativeWindow::setFocus);
  simple("start_dragging", &NativeWindow::startDragging);

  addWindowOp(dispatcher, shell, "set_always_on_top",
              [](NativeWindow& w, const Json& args, const std::string& op) {
                auto onTop = optionalBool(args, "alwaysOnTop", op);
                if (!onTop) badArgument("alwaysOnTop", op, "a boolean");
                w.setAlwaysOnTop(*onTop);
                return Json(nullptr);
              });
  addWindowOp(dispatcher, shell, "set_always_on_bottom",
              [](NativeWindow& w, const Json& args, const std::string& op) {
                auto onBottom = optionalBool(args, "alwaysOnBottom", op);
                if (!onBottom) badArgument("alwaysOnBottom", op, "a boolean");
                w.setAlwaysOnBottom(*onBottom);
                return Json(nullptr);
              });
  // Both answer once the window has moved or resized, so that a page's next
  // read of the geometry sees the change.
  addDeferredWindowOp(
      dispatcher, shell, "set_position",
      [](NativeWindow& w, const Json& args, const std::string& op, const Reply& reply) {
        w.requestPosition({requirePixels(args, "x", op), requirePixels(args, "y", op)},
                          [reply] { reply.value(nullptr); });
      });
  addDeferredWindowOp(
      dispatcher, shell, "set_size",
      [](NativeWindow& w, const Json& args, const std::string& op, const Reply& reply) {
        auto length = [&](const char* name) {
          return static_cast<int>(std::lround(requireNumber(args, name, op, 1, kMaxWindowLength)));
        };
        Size size{length("width"), length("height")};
        boundByWorkArea(size, w.currentMonitor());
        w.requestSize(size, [reply] { reply.value(nullptr); });
      });
  addWindowOp(
      dispatcher, shell, "scale_factor",
      [](NativeWindow& w, const Json&, const std::string&) { return Json(w.scaleFactor()); });
  addWindowOp(dispatcher, shell, "outer_position",
              [](NativeWindow& w, const Json&, const std::string&) {
                return pointJson(w.outerPosition());
              });
  addWindowOp(
      dispatcher, shell, "inner_size",
      [](NativeWindow& w, const Json&, const std::string&) { return sizeJson(w.innerSize()); });
  addWindowOp(
      dispatcher, shell, "outer_size",
      [](NativeWindow& w, const Json&, const std::string&) { return sizeJson(w.outerSize()); });
  addWindowOp(dispatcher, shell, "current_monitor",
              [](NativeWindow& w, const Json&, const std::string&) {
                return monitorJson(w.currentMonitor());
              });
  addWindowOp(dispatcher, shell, "is_visible",
              [](NativeWindow& w, const Json&, const std::string&) { return Json(w.isVisible()); });

  // The caller's own window only: a page knows only its own shape.
  dispatcher.add("window.set_shape",
                 [&shell](const CallContext& caller, const Json& args, const Reply& reply) {
                   WindowShape shape;
                   try {
                     shape = parseWindowShape(args);
                   } catch (const ArgumentError& e) {
                     // The window keeps the shape it had.
                     std::cerr << "velmorane: window \"" << caller.label
                               << "\" keeps its shape: " << e.what() << std::endl;
                     throw;
                   }
                   if (NativeWindow* window = shell.findWindow(caller.label))
                     window->setShape(shape);
                   reply.value(nullptr);
                 });
  dispatcher.add("window.get_all_windows",
                 [&shell](const CallContext&, const Json&, const Reply& reply) {
                   reply.value(shell.windowLabels());
                 });
}

WindowOptions parseWindowOptions(const Json& args) {
  const std::string op = "webview.create_webview_window";
  WindowOptions o;
  o.label = requireString(args, "label", op);
  if (!isValidLabel(o.label)) badArgument("label", op, "letters, digits and -/:_ only");
  auto url = resolveAppUrl(requireString(args, "url", op));
  if (!url) badArgument("url", op, "a page of the app's own content");
  o.url = *url;
  if (auto it = args.find("title"); it != args.end() && !it->is_null()) {
    if (!it->is_string()) badArgument("title", op, "a string");
    o.title = it->get<std::string>();
  }
  o.width = optionalLength(args, "width", op, 1).value_or(o.width);
  o.height = optionalLength(args, "height", op, 1).value_or(o.height);
  o.minWidth = optionalLength(args, "minWidth", op, 1);
  o.minHeight = optionalLength(args, "minHeight", op, 1);
  o.maxWidth = optionalLength(args, "maxWidth", op, 1);
  o.maxHeight = optionalLength(args, "maxHeight", op, 1);
  if (args.contains("x") || args.contains("y")) {
    o.x = requirePixels(args, "x", op);
    o.y = requirePixels(args, "y", op);
  }
  o.resizable = optionalBool(args, "resizable", op).value_or(o.resizable);
  o.decorations = optionalBool(args, "decorations", op).value_or(o.decorations);
  o.transparent = optionalBool(args, "transparent", op).value_or(o.transparent);
  o.alwaysOnTop = optionalBool(args, "alwaysOnTop", op).value_or(o.alwaysOnTop);
  o.skipTaskbar = optionalBool(args, "skipTaskbar", op).value_or(o.skipTaskbar);
  o.center = optionalBool(args, "center", op).value_or(o.center);
  o.focus = optionalBool(args, "focus", op).value_or(o.focus);
  o.visible = optionalBool(args, "visible", op).value_or(o.visible);
  return o;
}

void addWebviewOps(Dispatcher& dispatcher, Shell& shell) {
  dispatcher.add("webview.create_webview_window",
                 [&shell](const CallContext& context, const Json& args, const Reply& reply) {
                   WindowOptions options = parseWindowOptions(args);
                   // The new window opens on the caller's monitor at most as large as its
                   // work area, its minimum too.
                   if (NativeWindow* caller = shell.findWindow(context.label)) {
                     const auto monitor = caller->currentMonitor();
                     Size size{options.width, options.height};
                     boundByWorkArea(size, monitor);
                     options.width = size.width;
                     options.height = size.height;
                     if (options.minWidth || options.minHeight) {
                       Size least{options.minWidth.value_or(1), options.minHeight.value_or(1)};
                       boundByWorkArea(least, monitor);
                       if (options.minWidth) options.minWidth = least.width;
                       if (options.minHeight) options.minHeight = least.height;
                     }
                     placeBesideOpener(options, *caller, monitor);
                   }
                   if (auto failure = shell.createWindow(options)) {
                     reply.error(*failure);
                     return;
                   }
                   reply.value(nullptr);
                 });
}

void addAppOps(Dispatcher& dispatcher, const AppIdentity& identity) {
  dispatcher.add("app.version",
                 [version = identity.version](const CallContext&, const Json&, const Reply& reply) {
                   reply.value(version);
                 });
  dispatcher.add("app.identifier",
                 [id = identity.identifier](const CallContext&, const Json&, const Reply& reply) {
                   reply.value(id);
                 });
}

}  // namespace velmorane
