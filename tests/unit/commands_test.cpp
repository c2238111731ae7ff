#include "lib/commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "case_name.hpp"
#include "op_call.hpp"

namespace velmorane {
namespace {

class RecordingHost : public CommandHost {
 public:
  void hideMainWindow() override { ++hides; }
  void quit() override { ++quits; }
  void launchDefaultHandler(const std::string& uri) override { launched.push_back(uri); }

  int hides = 0;
  int quits = 0;
  std::vector<std::string> launched;
};

using test::Answer;

class CommandsTest : public testing::Test {
 protected:
  CommandsTest() { addCommandOps(dispatcher_, host_); }

  Answer call(const std::string& op, const Json& args = Json::object()) {
    return *test::callOp(dispatcher_, op, args, "settings");
  }

  Dispatcher dispatcher_;
  RecordingHost host_;
};

struct Address {
  std::string url;
  const char* refusal;  // part of the error's text; null when it opens
};

class OpenExternal : public CommandsTest, public testing::WithParamInterface<Address> {};

TEST_P(OpenExternal, HandsOnOnlyWebAndMailAddressesAndSaysWhyNot) {
  const Address& address = GetParam();
  const Answer answer = call("open_external", {{"url", address.url}});
  ASSERT_TRUE(answer.settled);
  if (!address.refusal) {
    EXPECT_TRUE(answer.ok) << answer.payload;
    EXPECT_TRUE(answer.payload.is_null());
    EXPECT_EQ(host_.launched, std::vector<std::string>{address.url});
    return;
  }
  EXPECT_FALSE(answer.ok);
  const std::string message = answer.payload.get<std::string>();
  EXPECT_TRUE(message.starts_with("invalid args `url` for command `open_external`: ")) << message;
  EXPECT_NE(message.find(address.refusal), std::string::npos) << message;
  EXPECT_TRUE(host_.launched.empty());
}

constexpr const char* kScheme = "only http, https and mailto";

INSTANTIATE_TEST_SUITE_P(
    Addresses, OpenExternal,
    testing::Values(
        Address{"https://example.org/a%20page?q=\"x\"", nullptr},
        Address{"http://example.org", nullptr},
        Address{"mailto:velmorane@example.org?subject=Hi%20there", nullptr},
        Address{"mailto:velmorane@example.org?attachments-are-not=here", nullptr},
        // A scheme is read in any case, as browsers read it.
        Address{"HTTPS://EXAMPLE.ORG", nullptr}, Address{"Http://example.org", nullptr},
        Address{"MailTo:a@example.org", nullptr}, Address{"https://例え.jp/パス", nullptr},
        Address{"https://", "https://host"}, Address{"http:/example.org", "http://host"},
        Address{"https:example.org", "https://host"}, Address{"https:///etc", "https://host"},
        Address{"ftp://example.org", kScheme}, Address{"file:///etc/passwd", kScheme},
        Address{"FILE:///etc/passwd", kScheme}, Address{"javascript:alert(1)", kScheme},
        Address{"data:text/html,<b>x</b>", kScheme}, Address{"mailtox", kScheme},
        Address{"mailto", kScheme}, Address{"", kScheme}, Address{"//example.org", kScheme},
        Address{" https://example.org", "a space (write it as %20)"},
        Address{"https://example.org/a page", "a space"},
        Address{"https://example.org/\u0085", "a control character"},
        Address{"https://example.org/\u009b", "a control character"},
        Address{"https://example.org/\u202egpj.exe", "a bidirectional formatting character"},
        Address{"https://example.org/\u2066", "a bidirectional formatting character"},
        Address{"https://example.org/\u2028", "a line or paragraph separator"},
        Address{"https://example.org/\u2029", "a line or paragraph separator"},
        Address{"https://example.org/\u00a0", "a space character"},
        Address{"https://example.org/\u3000", "a space character"},
        Address{"https://exa\u200bmple.org/", "an invisible format character"},
        Address{"https://example.org/\ufeff", "an invisible format character"},
        Address{"https://example.org/\xff", "not UTF-8"},
        Address{"https://example.org/\xed\xa0\x80", "not UTF-8"},
        Address{"mailto:a@example.org?attach=/etc/passwd", "attach a file"},
        Address{"mailto:a@example.org?subject=x&ATTACH=%2Fetc%2Fpasswd", "attach a file"},
        Address{"mailto:a@example.org?%61ttach=/etc/passwd", "attach a file"},
        Address{"mailto:a@example.org?attachment=/etc/passwd", "attach a file"}),
    test::namedBy([](const Address& a) { return a.url; }));

TEST_F(CommandsTest, OpenExternalWithoutATextUrlIsAnArgumentError) {
  for (const Json& args : {Json::object(), Json{{"url", 5}}, Json{{"url", nullptr}}}) {
    SCOPED_TRACE(args.dump());
    const Answer answer = call("open_external", args);
    ASSERT_TRUE(answer.settled);
    EXPECT_FALSE(answer.ok);
    const std::string message = answer.payload.get<std::string>();
    EXPECT_NE(message.find("url"), std::string::npos) << message;
    EXPECT_NE(message.find("open_external"), std::string::npos) << message;
  }
  EXPECT_TRUE(host_.launched.empty());
}

TEST_F(CommandsTest, OpenExternalRefusesControlCharactersAndOverlongAddresses) {
  const std::string refused[] = {
      "https://example.org/\r\nInjected: yes",
      "https://example.org/\nsecond",
      "https://example.org/a\tb",
      std::string("https://example.org/\0cut", 24),
      "mailto:a@example.org\x7f",
      "https://example.org/" + std::string(kMaxExternalAddressLength, 'a'),
  };
  for (const std::string& url : refused) {
    SCOPED_TRACE(url.substr(0, 40));
    const Answer answer = call("open_external", {{"url", url}});
    ASSERT_TRUE(answer.settled);
    EXPECT_FALSE(answer.ok);
    EXPECT_NE(answer.payload.get<std::string>().find("url"), std::string::npos);
  }
  EXPECT_TRUE(host_.launched.empty());
  // Exactly at the limit still opens.
  const std::string longest =
      "https://example.org/" + std::string(kMaxExternalAddressLength - 20, 'a');
  EXPECT_TRUE(call("open_external", {{"url", longest}}).ok);
  EXPECT_EQ(host_.launched.size(), 1u);
}

TEST_F(CommandsTest, ExtraArgumentsAreIgnored) {
  const Answer answer = call("open_external", {{"url", "https://example.org"}, {"target", 1}});
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(host_.launched, std::vector<std::string>{"https://example.org"});
}

TEST_F(CommandsTest, HideAndQuitAnswerNull) {
  for (int i = 0; i < 2; ++i) {
    const Answer answer = call("hide_to_tray");
    EXPECT_TRUE(answer.ok && answer.payload.is_null());
  }
  EXPECT_EQ(host_.hides, 2);

  const Answer answer = call("quit_app", {{"ignored", true}});
  EXPECT_TRUE(answer.ok && answer.payload.is_null());
  EXPECT_EQ(host_.quits, 1);
}

TEST(FolderUri, EncodesThePathForTheFileManager) {
  const std::vector<std::pair<std::filesystem::path, std::string>> cases = {
      {"/home/ram/.local/share/com.velmorane.widget",
       "file:///home/ram/.local/share/com.velmorane.widget"},
      {"/home/ram sharma/data#1", "file:///home/ram%20sharma/data%231"},
      {std::filesystem::path(u8"/home/\u0930\u093e\u092e"),
       "file:///home/%E0%A4%B0%E0%A4%BE%E0%A4%AE"},
      {"C:\\Users\\ram\\AppData", "file:///C:/Users/ram/AppData"},
  };
  for (const auto& [path, uri] : cases) {
    SCOPED_TRACE(uri);
    EXPECT_EQ(folderUri(path), uri);
  }
}

}  // namespace
}  // namespace velmorane
