// Everything a window is created with: the configured widget window and the
// windows that pages create. Lengths are logical pixels.
#pragma once

#include <optional>
#include <string>

namespace velmorane {

struct WindowOptions {
  std::string label;
  std::string url;  // absolute, of the app's origin
  std::string title = "Velmorane";
  std::optional<int> x, y;
  int width = 800;
  int height = 600;
  std::optional<int> minWidth, minHeight, maxWidth, maxHeight;
  bool center = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool transparent = false;
  bool shadow = true;
  bool alwaysOnTop = false;
  bool alwaysOnBottom = false;
  bool skipTaskbar = false;
  bool visible = true;
  bool focus = true;
  bool focusable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool visibleOnAllWorkspaces = false;
  bool contentProtected = false;
  bool dragDropEnabled = true;
  std::optional<std::string> theme;            // "light" or "dark"; none follows the system
  std::optional<std::string> backgroundColor;  // "#rrggbb" or "#rrggbbaa"
};

// Labels name windows in calls and events: letters, digits and -/:_ only.
bool isValidLabel(const std::string& label);

// Upper bound of a window length; anything larger is a fault, not a window.
inline constexpr int kMaxWindowLength = 16384;

}  // namespace velmorane
