#include "lib/context_menu.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace velmorane {

namespace {

constexpr std::array<std::string_view, 6> kEditing = {"undo", "redo",  "cut",
                                                      "copy", "paste", "selectAll"};

bool keeps(const MenuTarget& target, const std::string& name) {
  if (target.editable) return std::find(kEditing.begin(), kEditing.end(), name) != kEditing.end();
  return target.hasSelection && name == "copy";
}

}  // namespace

std::vector<std::size_t> keptMenuItems(const MenuTarget& target,
                                       const std::vector<MenuEntry>& items) {
  std::vector<std::size_t> kept;
  bool separatorDue = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].separator) {
      // Only once something is kept, and only if more follows.
      separatorDue = !kept.empty();
      continue;
    }
    if (!keeps(target, items[i].name)) continue;
    if (separatorDue) {
      std::size_t s = i;
      while (!items[s].separator) --s;
      kept.push_back(s);
      separatorDue = false;
    }
    kept.push_back(i);
  }
  return kept;
}

}  // namespace velmorane
