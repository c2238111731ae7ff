#include "lib/context_menu.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "case_name.hpp"

namespace velmorane {
namespace {

// A menu written as its item names, "-" for a separator.
std::vector<MenuEntry> menu(std::initializer_list<const char*> names) {
  std::vector<MenuEntry> items;
  for (const char* n : names)
    items.push_back(std::string(n) == "-" ? MenuEntry{"separator", true} : MenuEntry{n, false});
  return items;
}

std::string names(const std::vector<MenuEntry>& items, const std::vector<std::size_t>& kept) {
  std::ostringstream out;
  for (std::size_t i : kept)
    out << (out.tellp() > 0 ? " " : "") << (items[i].separator ? "-" : items[i].name);
  return out.str();
}

struct MenuCase {
  const char* what;
  MenuTarget target;
  std::vector<MenuEntry> items;
  const char* kept;
};

class TrimmedMenu : public ::testing::TestWithParam<MenuCase> {};

TEST_P(TrimmedMenu, KeepsOnlyWhatThePageNeeds) {
  const auto& c = GetParam();
  EXPECT_EQ(names(c.items, keptMenuItems(c.target, c.items)), c.kept);
}

const auto kTextField =
    menu({"emoji", "-", "undo", "redo", "-", "cut", "copy", "paste", "pasteAndMatchStyle",
          "selectAll", "-", "spellCheck", "-", "inspectElement"});

INSTANTIATE_TEST_SUITE_P(
    Targets, TrimmedMenu,
    ::testing::Values(
        MenuCase{"text field", {true, false}, kTextField, "undo redo - cut copy paste selectAll"},
        MenuCase{"text field with a selection",
                 {true, true},
                 kTextField,
                 "undo redo - cut copy paste selectAll"},
        MenuCase{"selected text on the page",
                 {false, true},
                 menu({"copy", "copyLinkToHighlight", "-", "print", "-", "inspectElement"}),
                 "copy"},
        MenuCase{"the page itself",
                 {false, false},
                 menu({"back", "forward", "reload", "-", "saveAs", "print", "-", "inspectElement"}),
                 ""},
        MenuCase{"separators only between kept groups",
                 {true, false},
                 menu({"-", "-", "cut", "-", "-", "reload", "-", "paste", "-"}),
                 "cut - paste"},
        MenuCase{"an empty menu", {true, false}, {}, ""}),
    test::namedBy([](const MenuCase& c) { return c.what; }));

}  // namespace
}  // namespace velmorane
