// Which items of an engine's own context menu a page of ours keeps. A desk
// widget has no use for Back, Reload, Print or Save as; a text field still
// needs its editing commands, and selected text its Copy.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace velmorane {

struct MenuTarget {
  bool editable = false;      // a text field or other editable content
  bool hasSelection = false;  // text is selected
};

struct MenuEntry {
  std::string name;  // the engine's unlocalized name: "cut", "copy", "reload", …
  bool separator = false;
};

// The positions of `items` to keep, in order: the editing commands for an
// editable target, Copy for a selection elsewhere, nothing otherwise. A
// separator stays only between two kept groups. Empty means no menu at all.
std::vector<std::size_t> keptMenuItems(const MenuTarget& target,
                                       const std::vector<MenuEntry>& items);

}  // namespace velmorane
