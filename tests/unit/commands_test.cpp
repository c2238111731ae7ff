#include "lib/commands.hpp"

#include <gtest/gtest.h>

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
  const char* url;
  bool opens;
};

class OpenExternal : public CommandsTest, public testing::WithParamInterface<Address> {};

TEST_P(OpenExternal, HandsOnOnlyAcceptedPrefixes) {
  const Address address = GetParam();
  const Answer answer = call("open_external", {{"url", address.url}});
  EXPECT_TRUE(answer.settled && answer.ok);
  EXPECT_TRUE(answer.payload.is_null());
  if (address.opens) {
    EXPECT_EQ(host_.launched, std::vector<std::string>{address.url});
  } else {
    EXPECT_TRUE(host_.launched.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, OpenExternal,
    testing::Values(Address{"https://example.org/a page?q=\"x\"", true},
                    Address{"http://example.org", true},
                    Address{"mailto:velmorane@example.org", true}, Address{"https://", true},
                    Address{"HTTPS://EXAMPLE.ORG", false}, Address{"Http://example.org", false},
                    Address{"http:/example.org", false}, Address{"https:/", false},
                    Address{"ftp://example.org", false}, Address{"file:///etc/passwd", false},
                    Address{"javascript:alert(1)", false}, Address{"mailtox", false},
                    Address{"mailto", false}, Address{" https://example.org", false},
                    Address{"", false}),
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

}  // namespace
}  // namespace velmorane
