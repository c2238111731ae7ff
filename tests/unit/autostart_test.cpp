#include "lib/autostart.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "case_name.hpp"
#include "op_call.hpp"

namespace velmorane {
namespace {

namespace fs = std::filesystem;

test::Answer call(const Dispatcher& dispatcher, const std::string& op) {
  auto answer = test::callOp(dispatcher, op, Json::object(), "settings");
  EXPECT_TRUE(answer->settled) << op;
  return *answer;
}

TEST(AutostartFolder, FollowsTheXdgRules) {
  struct Case {
    const char* xdgConfigHome;
    const char* expected;
  };
  const Case cases[] = {
      {"/xdg/config", "/xdg/config/autostart"},
      {nullptr, "/home/u/.config/autostart"},
      {"", "/home/u/.config/autostart"},
      {"config", "/home/u/.config/autostart"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdgConfigHome ? c.xdgConfigHome : "(unset)");
    EXPECT_EQ(autostartFolderFrom(c.xdgConfigHome, "/home/u"), fs::path(c.expected));
  }
}

class ExecArgument : public testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(ExecArgument, QuotesSoThePathComesBackWhole) {
  EXPECT_EQ(desktopExecArgument(GetParam().first), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ExecArgument,
    testing::Values(std::pair{"/usr/bin/velmorane", R"("/usr/bin/velmorane")"},
                    std::pair{"/home/u/My Apps/velmorane", R"("/home/u/My Apps/velmorane")"},
                    std::pair{"/opt/100%/velmorane", R"("/opt/100%%/velmorane")"},
                    std::pair{"/opt/a\"b/$HOME/`x`", R"("/opt/a\\"b/\\$HOME/\\`x\\`")"},
                    std::pair{"/opt/a\\b", R"("/opt/a\\\\b")"},
                    std::pair{"/opt/line\nbreak", R"("/opt/line\nbreak")"}),
    test::namedBy([](const auto& c) { return c.first; }));

TEST(AutostartEntry, StartsTheExecutableByItsQuotedPathWithNoArguments) {
  EXPECT_EQ(autostartEntryText("/home/u/My Apps/velmorane"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Velmorane\n"
            "Comment=A lightweight desktop widget showing the time and Nepali (BS) date\n"
            "Exec=\"/home/u/My Apps/velmorane\"\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");
}

class EntrySwitch : public testing::TestWithParam<std::pair<const char*, bool>> {};

TEST_P(EntrySwitch, ReadsHiddenAndTheGnomeKey) {
  const std::string text =
      std::string("[Desktop Entry]\nType=Application\nExec=/x\n") + GetParam().first;
  EXPECT_EQ(autostartEntryEnabled(text), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, EntrySwitch,
    testing::Values(std::pair{"", true}, std::pair{"Hidden=true\n", false},
                    std::pair{"Hidden=false\n", true}, std::pair{"Hidden = true\r\n", false},
                    std::pair{"X-GNOME-Autostart-enabled=false\n", false},
                    std::pair{"X-GNOME-Autostart-enabled=true\n", true},
                    std::pair{"#Hidden=true\n", true},
                    std::pair{"[Desktop Action x]\nHidden=true\n", true},
                    std::pair{"[Desktop Action x]\n[Desktop Entry]\nHidden=true", false}),
    test::namedBy([](const auto& c) { return c.first; }));

class XdgAutostartTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(testing::TempDir()) / "velmorane-autostart-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    configHome_ = pattern;
  }
  void TearDown() override { fs::remove_all(configHome_); }

  fs::path configHome_;
};

TEST_F(XdgAutostartTest, EnableDisableAndQueryThroughTheOperations) {
  XdgAutostart autostart(autostartFolderFrom(configHome_.c_str(), nullptr),
                         "/home/u/My Apps/velmorane");
  Dispatcher dispatcher;
  addAutostartOps(dispatcher, autostart);
  const fs::path entry = configHome_ / "autostart" / "velmorane.desktop";
  EXPECT_EQ(autostart.entryFile(), entry);

  EXPECT_EQ(call(dispatcher, "autostart.is_enabled").payload, false);

  EXPECT_TRUE(call(dispatcher, "autostart.enable").ok);
  std::stringstream text;
  text << std::ifstream(entry).rdbuf();
  EXPECT_EQ(text.str(), autostartEntryText("/home/u/My Apps/velmorane"));
  EXPECT_EQ(call(dispatcher, "autostart.is_enabled").payload, true);

  EXPECT_TRUE(call(dispatcher, "autostart.disable").ok);
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_EQ(call(dispatcher, "autostart.is_enabled").payload, false);
  EXPECT_TRUE(call(dispatcher, "autostart.disable").ok);
}

TEST_F(XdgAutostartTest, SwitchedOffEntryCountsAsOffUntilEnabledAgain) {
  XdgAutostart autostart(configHome_ / "autostart", "/usr/bin/velmorane");
  fs::create_directories(configHome_ / "autostart");
  std::ofstream(autostart.entryFile()) << "[Desktop Entry]\nExec=/usr/bin/velmorane\nHidden=true\n";
  EXPECT_FALSE(autostart.isEnabled());
  autostart.enable();
  EXPECT_TRUE(autostart.isEnabled());
}

TEST_F(XdgAutostartTest, FailureIsAnErrorReply) {
  // A file where the autostart folder should be.
  std::ofstream(configHome_ / "autostart") << "";
  XdgAutostart autostart(configHome_ / "autostart", "/usr/bin/velmorane");
  Dispatcher dispatcher;
  addAutostartOps(dispatcher, autostart);
  const test::Answer answer = call(dispatcher, "autostart.enable");
  EXPECT_FALSE(answer.ok);
  EXPECT_TRUE(answer.payload.is_string());
}

TEST(WindowsRunValue, IsTheQuotedPathAndOneSpace) {
  EXPECT_EQ(windowsRunValue(L"C:\\Program Files\\Velmorane\\Velmorane.exe"),
            L"\"C:\\Program Files\\Velmorane\\Velmorane.exe\" ");
  const std::array<std::uint8_t, 12> approved{0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(windowsStartupApprovedValue(), approved);
}

}  // namespace
}  // namespace velmorane
