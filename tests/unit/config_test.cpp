#include "lib/config.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "case_name.hpp"

namespace velmorane {
namespace {

using OJson = nlohmann::ordered_json;

std::string readSource(const std::string& relative) {
  std::ifstream in(std::string(VELMORANE_SOURCE_DIR) + "/" + relative);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(ShippedConfig, DescribesTheWidgetWindow) {
  AppConfig config = parseAppConfig(readSource("config/app.json"));
  EXPECT_EQ(config.identity.productName, "Velmorane");
  EXPECT_EQ(config.identity.version, "1.0.1");
  EXPECT_EQ(config.identity.identifier, "com.velmorane.widget");
  ASSERT_EQ(config.windows.size(), 1u);
  const WindowOptions& main = config.windows[0].options;
  EXPECT_TRUE(config.windows[0].create);
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, "velmorane://localhost/index.html");
  EXPECT_EQ(main.title, "Velmorane");
  EXPECT_EQ(main.x, 40);
  EXPECT_EQ(main.y, 40);
  EXPECT_EQ(main.width, 220);
  EXPECT_EQ(main.height, 86);
  EXPECT_FALSE(main.minWidth || main.minHeight || main.maxWidth || main.maxHeight);
  EXPECT_FALSE(main.center || main.resizable || main.maximizable || main.minimizable);
  EXPECT_TRUE(main.closable);
  EXPECT_FALSE(main.decorations || main.shadow || main.alwaysOnBottom || main.fullscreen ||
               main.maximized || main.visibleOnAllWorkspaces || main.contentProtected);
  EXPECT_TRUE(main.transparent && main.alwaysOnTop && main.skipTaskbar && main.visible &&
              main.focus && main.focusable && main.dragDropEnabled);
  EXPECT_FALSE(main.theme.has_value() || main.backgroundColor.has_value());
  EXPECT_EQ(policyText(config.policy.shipped),
            "default-src 'self'; connect-src 'self'; font-src 'self' data:; img-src 'self' data:; "
            "style-src 'self' 'unsafe-inline'");
  EXPECT_EQ(config.capabilities, std::vector<std::string>{"default"});
}

TEST(ShippedCapability, GrantsTheListedOperationsToOurWindows) {
  Capability c = parseCapability(readSource("config/capabilities/default.json"));
  EXPECT_EQ(c.windows, (std::vector<std::string>{"main", "settings", "tasks"}));
  EXPECT_EQ(c.operations.size(), 10u + 4 + 13 + 27 + 5 + 15 + 3 + 1 + 20 + 11 + 5 + 8 + 1);
  for (const char* op :
       {"window.set_position", "window.set_always_on_bottom", "window.start_dragging",
        "window.current_monitor", "webview.create_webview_window", "event.emit_to", "store.save",
        "store.notice", "autostart.is_enabled", "app.version", "app.platform",
        "app.open_data_folder", "resources.close", "notification.show", "window.set_shape"}) {
    EXPECT_TRUE(c.operations.contains(op)) << op;
  }
  for (const char* op :
       {"window.minimize", "window.maximize", "window.set_title", "window.set_decorations",
        "window.set_skip_taskbar", "window.set_resizable", "webview.create_webview"}) {
    EXPECT_FALSE(c.operations.contains(op)) << op;
  }
}

// One table of labels × pages × operations against the shipped capability.
struct GrantCase {
  const char* label;
  const char* page;
  const char* op;
  bool allowed;
};

class CapabilityMatcher : public ::testing::TestWithParam<GrantCase> {
 protected:
  static const Capability& capability() {
    static const Capability c = parseCapability(readSource("config/capabilities/default.json"));
    return c;
  }
};

TEST_P(CapabilityMatcher, DecidesByLabelOriginAndOperation) {
  const auto& p = GetParam();
  EXPECT_EQ(capability().allows(p.label, p.page, p.op), p.allowed);
}

constexpr const char* kOurs = "velmorane://localhost/index.html";
constexpr const char* kTasks = "velmorane://localhost/index.html?window=tasks";

INSTANTIATE_TEST_SUITE_P(
    Grants, CapabilityMatcher,
    ::testing::Values(GrantCase{"main", kOurs, "window.set_size", true},
                      GrantCase{"settings", kOurs, "store.set", true},
                      GrantCase{"tasks", kTasks, "event.listen", true},
                      GrantCase{"main", kOurs, "window.minimize", false},
                      GrantCase{"main", kOurs, "window.nonexistent", false},
                      GrantCase{"main", kOurs, "set_size", false},
                      GrantCase{"main", kOurs, "", false},
                      GrantCase{"intruder", kOurs, "window.set_size", false},
                      GrantCase{"Main", kOurs, "app.version", false},
                      GrantCase{"", kOurs, "app.version", false},
                      GrantCase{"main", "https://example.com/", "app.version", false},
                      GrantCase{"main", "velmorane://localhost.example.com/", "app.version", false},
                      GrantCase{"main", "about:blank", "app.version", false},
                      GrantCase{"main", "", "app.version", false}),
    test::namedBy([](const GrantCase& c) {
      return std::string(c.label) + " " + c.op + " " + (c.page == kOurs ? "" : c.page);
    }));

// Starts from the shipped file and breaks one thing at a time.
struct Mutation {
  const char* name;
  void (*apply)(OJson&);
  const char* error;  // part of the expected message
};

class BrokenAppConfig : public ::testing::TestWithParam<Mutation> {};

TEST_P(BrokenAppConfig, IsRefusedWithTheReason) {
  OJson json = OJson::parse(readSource("config/app.json"));
  GetParam().apply(json);
  try {
    parseAppConfig(json.dump());
    FAIL() << "accepted";
  } catch (const ConfigError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().error), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Mutations, BrokenAppConfig,
    ::testing::Values(
        Mutation{"NoVersion", [](OJson& j) { j.erase("version"); }, "version: missing"},
        Mutation{"BadVersion", [](OJson& j) { j["version"] = "1.0"; }, "version"},
        Mutation{"BadIdentifier", [](OJson& j) { j["identifier"] = "Velmorane Widget"; },
                 "identifier"},
        Mutation{"UnknownMember", [](OJson& j) { j["colour"] = "red"; }, "colour: unknown member"},
        Mutation{"MisspeltWindowMember", [](OJson& j) { j["windows"][0]["alwaysOnTopp"] = true; },
                 "windows[0].alwaysOnTopp: unknown member"},
        Mutation{"WrongType", [](OJson& j) { j["windows"][0]["width"] = "220"; },
                 "windows[0].width"},
        Mutation{"ZeroWidth", [](OJson& j) { j["windows"][0]["width"] = 0; }, "windows[0].width"},
        Mutation{"RemoteWindow", [](OJson& j) { j["windows"][0]["url"] = "https://example.com/"; },
                 "windows[0].url"},
        Mutation{"NoMain", [](OJson& j) { j["windows"][0]["label"] = "widget"; }, "\"main\""},
        Mutation{"MainNotCreated", [](OJson& j) { j["windows"][0]["create"] = false; }, "\"main\""},
        Mutation{"RepeatedLabel", [](OJson& j) { j["windows"].push_back(j["windows"][0]); },
                 "repeated"},
        Mutation{"HeaderInjection",
                 [](OJson& j) { j["security"]["csp"]["img-src"].push_back("x; script-src *"); },
                 "security.csp.img-src"},
        Mutation{"EmptyPolicy", [](OJson& j) { j["security"]["csp"] = OJson::object(); },
                 "security.csp"},
        Mutation{"NoCapability", [](OJson& j) { j["security"]["capabilities"] = OJson::array(); },
                 "security.capabilities"},
        Mutation{"DeveloperNotObject", [](OJson& j) { j["developer"] = 1; }, "developer"},
        Mutation{"NotJson", [](OJson& j) { j = "{"; }, "(top level)"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(AppConfig, LeavesRoomForADeveloperBlock) {
  OJson json = OJson::parse(readSource("config/app.json"));
  json["developer"] = {{"devUrl", "http://localhost:5173"}};
  EXPECT_NO_THROW(parseAppConfig(json.dump()));
}

TEST(AppConfig, NotJsonAtAll) { EXPECT_THROW(parseAppConfig("{\"productName\":"), ConfigError); }

class BrokenCapability : public ::testing::TestWithParam<Mutation> {};

TEST_P(BrokenCapability, IsRefusedWithTheReason) {
  OJson json = OJson::parse(readSource("config/capabilities/default.json"));
  GetParam().apply(json);
  try {
    parseCapability(json.dump());
    FAIL() << "accepted";
  } catch (const ConfigError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().error), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Mutations, BrokenCapability,
    ::testing::Values(
        Mutation{"UnknownArea", [](OJson& j) { j["permissions"][0]["area"] = "shell"; },
                 "unknown area"},
        Mutation{"GrantedTwice", [](OJson& j) { j["permissions"][2]["allow"].push_back("show"); },
                 "granted twice"},
        Mutation{"BadOperationName",
                 [](OJson& j) { j["permissions"][0]["allow"].push_back("Version"); },
                 "permissions[0].allow"},
        Mutation{"RemoteContent", [](OJson& j) { j["local"] = false; }, "local"},
        Mutation{"BadLabel", [](OJson& j) { j["windows"].push_back("a b"); }, "windows"},
        Mutation{"UnknownMember", [](OJson& j) { j["remote"] = OJson::array(); },
                 "remote: unknown member"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace velmorane
