#include "lib/store.hpp"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "case_name.hpp"
#include "lib/platform_files.hpp"
#include "op_call.hpp"

namespace velmorane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A fresh folder, removed with everything in it at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::path(testing::TempDir()) / "velmorane-store-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFile(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// Stands in for the main thread: tasks posted by the worker wait here until
// the test runs them.
class MainQueue {
 public:
  PostToMain poster() {
    return [this](std::function<void()> task) {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
      ready_.notify_all();
    };
  }
  // Runs posted tasks until `done` holds or the time is up.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 3s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      std::unique_lock lock(mutex_);
      if (!ready_.wait_until(lock, end, [this] { return !tasks_.empty(); })) return done();
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
};

using test::Answer;

std::shared_ptr<Answer> call(const Dispatcher& dispatcher, const std::string& op,
                             const Json& args) {
  return test::callOp(dispatcher, op, args);
}

class StoreTest : public testing::Test {
 protected:
  void TearDown() override { registry_.reset(); }

  StoreRegistry& registry() {
    if (!registry_) {
      registry_ = std::make_unique<StoreRegistry>(
          folder_, [this](const fs::path&, const std::string& error) {
            if (error.empty()) ++writes_;
          });
      addStoreOps(dispatcher_, *registry_, main_.poster());
    }
    return *registry_;
  }
  std::shared_ptr<Answer> op(const std::string& name, const Json& args) {
    registry();
    return call(dispatcher_, name, args);
  }
  // Loads and reloads answer from the worker, through the main queue.
  Json value(const std::string& name, const Json& args) {
    auto answer = op(name, args);
    main_.runUntil([&] { return answer->settled; });
    EXPECT_TRUE(answer->settled && answer->ok) << name << ": " << answer->payload;
    return answer->payload;
  }
  std::size_t load(const std::string& path, Json autoSave = 200) {
    return value("store.load", {{"path", path}, {"autoSave", autoSave}}).get<std::size_t>();
  }
  bool save(std::size_t rid) {
    auto answer = op("store.save", {{"rid", rid}});
    EXPECT_TRUE(main_.runUntil([&] { return answer->settled; }));
    return answer->ok;
  }

  TempFolder temp_;
  const fs::path root_ = temp_.path();
  // A user folder with letters beyond ASCII, as many have.
  const fs::path data_ = root_ / fs::path(u8"dātā नेपाल");
  const fs::path folder_ = data_ / "com.velmorane.widget";
  Dispatcher dispatcher_;
  MainQueue main_;
  std::atomic<int> writes_{0};
  std::unique_ptr<StoreRegistry> registry_;
};

class RefusedStorePath : public StoreTest, public testing::WithParamInterface<std::string> {};

TEST_P(RefusedStorePath, IsAnArgumentError) {
  fs::create_directories(folder_);
#ifndef _WIN32
  // A symlink inside the folder that leads out of it.
  fs::create_directories(root_ / "outside");
  fs::create_directory_symlink(root_ / "outside", folder_ / "escape");
#endif

  auto answer = op("store.load", {{"path", GetParam()}, {"autoSave", 200}});
  ASSERT_TRUE(answer->settled);
  EXPECT_FALSE(answer->ok);
}

INSTANTIATE_TEST_SUITE_P(Names, RefusedStorePath,
                         testing::Values("/etc/passwd", "../x.json", "sub/../../x.json",
                                         "sub/../x.json", "..", "", ".", "sub/..",
                                         std::string("nul\0byte.json", 13)),
                         test::namedBy([](const std::string& name) { return name; }));

#ifdef _WIN32
// The same refusals written the Windows way: drives, shares, backslashes.
// (Wine makes no symbolic links, so the link out of the folder is Linux's.)
INSTANTIATE_TEST_SUITE_P(WindowsNames, RefusedStorePath,
                         testing::Values("C:\\Windows\\win.ini", "C:x.json", "C:", "\\x.json",
                                         "\\\\server\\share\\x.json", "\\\\?\\C:\\x.json",
                                         "..\\x.json", "sub\\..\\..\\x.json", "sub\\..\\x.json",
                                         "sub\\..", "sub/..\\..\\x.json"),
                         test::namedBy([](const std::string& name) { return name; }));
#else
INSTANTIATE_TEST_SUITE_P(Links, RefusedStorePath, testing::Values("escape/x.json"),
                         test::namedBy([](const std::string& name) { return name; }));
#endif

TEST_F(StoreTest, AcceptedNamesResolveInsideTheFolder) {
  fs::create_directories(folder_);
  const fs::path base = fs::canonical(folder_);
  EXPECT_EQ(resolveStorePath(folder_, "settings.json"), base / "settings.json");
  EXPECT_EQ(resolveStorePath(folder_, "./settings.json"), base / "settings.json");
  EXPECT_EQ(resolveStorePath(folder_, "sub/tasks.json"), base / "sub" / "tasks.json");
#ifdef _WIN32
  EXPECT_EQ(resolveStorePath(folder_, "sub\\tasks.json"), base / "sub" / "tasks.json");
  EXPECT_EQ(resolveStorePath(folder_, ".\\settings.json"), base / "settings.json");
#endif
}

TEST_F(StoreTest, MissingFileOpensEmptyAndCreatesNothing) {
  const auto rid = load("settings.json");
  EXPECT_EQ(value("store.length", {{"rid", rid}}), 0);
  EXPECT_FALSE(fs::exists(folder_));
}

TEST_F(StoreTest, OperationsAnswerInThePageShapes) {
  writeFile(folder_ / "settings.json", R"({"a": 1})");
  const auto rid = load("settings.json", 10000);

  EXPECT_EQ(value("store.get", {{"rid", rid}, {"key", "a"}}), Json::parse("[1, true]"));
  EXPECT_EQ(value("store.get", {{"rid", rid}, {"key", "b"}}), Json::parse("[null, false]"));
  value("store.set", {{"rid", rid}, {"key", "b"}, {"value", {{"x", nullptr}}}});
  EXPECT_EQ(value("store.get", {{"rid", rid}, {"key", "b"}}),
            Json::parse(R"([{"x": null}, true])"));
  EXPECT_EQ(value("store.has", {{"rid", rid}, {"key", "b"}}), true);
  EXPECT_EQ(value("store.keys", {{"rid", rid}}), Json::parse(R"(["a", "b"])"));
  EXPECT_EQ(value("store.values", {{"rid", rid}}), Json::parse(R"([1, {"x": null}])"));
  EXPECT_EQ(value("store.entries", {{"rid", rid}}),
            Json::parse(R"([["a", 1], ["b", {"x": null}]])"));
  EXPECT_EQ(value("store.length", {{"rid", rid}}), 2);
  EXPECT_EQ(value("store.delete", {{"rid", rid}, {"key", "a"}}), true);
  EXPECT_EQ(value("store.delete", {{"rid", rid}, {"key", "a"}}), false);
  value("store.clear", {{"rid", rid}});
  EXPECT_EQ(value("store.length", {{"rid", rid}}), 0);

  // Another program edits the file; reload takes its content.
  writeFile(folder_ / "settings.json", R"({"c": true})");
  value("store.reload", {{"rid", rid}});
  EXPECT_EQ(value("store.entries", {{"rid", rid}}), Json::parse(R"([["c", true]])"));
}

TEST_F(StoreTest, BadArgumentsAreRejected) {
  const auto rid = load("settings.json");
  const std::pair<std::string, Json> calls[] = {
      {"store.get", {{"rid", rid}}},
      {"store.get", {{"rid", rid + 1}, {"key", "a"}}},
      {"store.get", {{"rid", -1}, {"key", "a"}}},
      {"store.set", {{"rid", rid}, {"key", "a"}}},
      {"store.load", {{"path", 5}}},
      {"store.load", {{"path", "x.json"}, {"autoSave", "soon"}}},
      {"store.load", {{"path", "x.json"}, {"autoSave", -1}}},
      {"store.load", {{"path", "x.json"}, {"autoSave", 1e300}}},
  };
  for (const auto& [name, args] : calls) {
    SCOPED_TRACE(name + " " + args.dump());
    auto answer = op(name, args);
    EXPECT_TRUE(answer->settled);
    EXPECT_FALSE(answer->ok);
  }
}

TEST_F(StoreTest, TwoOpeningsShareOneStore) {
  const auto first = load("settings.json");
  const auto second = load("./settings.json", 50);
  EXPECT_EQ(first, second);
  value("store.set", {{"rid", first}, {"key", "k"}, {"value", "v"}});
  EXPECT_EQ(value("store.get", {{"rid", second}, {"key", "k"}}), Json::parse(R"(["v", true])"));
  EXPECT_NE(load("tasks.json"), first);
}

TEST_F(StoreTest, SavedFileIsTheObjectWithTwoSpaceIndent) {
  const auto rid = load("settings.json");
  value("store.set",
        {{"rid", rid},
         {"key", "settings"},
         {"value", {{"layout", "horizontal"}, {"opacity", 0.95}, {"tags", {1, "é"}}}}});
  value("store.set", {{"rid", rid}, {"key", "empty"}, {"value", Json::object()}});
  ASSERT_TRUE(save(rid));
  EXPECT_EQ(readFile(folder_ / "settings.json"),
            "{\n"
            "  \"empty\": {},\n"
            "  \"settings\": {\n"
            "    \"layout\": \"horizontal\",\n"
            "    \"opacity\": 0.95,\n"
            "    \"tags\": [\n"
            "      1,\n"
            "      \"é\"\n"
            "    ]\n"
            "  }\n"
            "}\n");
  // Only the file itself: no temporary file left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(StoreTest, ChangesWithinTheDelayGiveOneWriteHoldingBoth) {
  constexpr auto delay = 400ms;
  const auto rid = load("settings.json", 400);
  const auto start = std::chrono::steady_clock::now();
  value("store.set", {{"rid", rid}, {"key", "a"}, {"value", 1}});
  std::this_thread::sleep_for(100ms);
  value("store.set", {{"rid", rid}, {"key", "b"}, {"value", 2}});
  const auto second = std::chrono::steady_clock::now();
  if (second - start > delay - 100ms) GTEST_SKIP() << "the machine is too slow for this timing";

  // Past the first change's delay the timer has restarted: nothing written.
  std::this_thread::sleep_until(start + delay + 50ms);
  EXPECT_EQ(writes_, 0);
  EXPECT_FALSE(fs::exists(folder_ / "settings.json"));

  while (writes_ == 0 && std::chrono::steady_clock::now() < second + 3s) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_GE(std::chrono::steady_clock::now() - second, delay);
  std::this_thread::sleep_for(delay);
  EXPECT_EQ(writes_, 1);
  EXPECT_EQ(Json::parse(readFile(folder_ / "settings.json")), Json::parse(R"({"a": 1, "b": 2})"));
}

TEST_F(StoreTest, ExplicitSaveWritesAtOnceAndReplacesThePendingSave) {
  const auto rid = load("settings.json", 60000);
  value("store.set", {{"rid", rid}, {"key", "a"}, {"value", 1}});
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(save(rid));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(Json::parse(readFile(folder_ / "settings.json")), Json::parse(R"({"a": 1})"));

  // Shutting down flushes pending saves; the explicit one already covered it.
  registry().shutdown();
  EXPECT_EQ(writes_, 1);
}

TEST_F(StoreTest, ShutdownFlushesPendingSaves) {
  const auto rid = load("tasks.json", 60000);
  value("store.set", {{"rid", rid}, {"key", "tasks"}, {"value", Json::array()}});
  registry().shutdown();
  EXPECT_EQ(Json::parse(readFile(folder_ / "tasks.json")), Json::parse(R"({"tasks": []})"));
}

// The damaged copies of `name` in the folder, with their bytes.
std::map<std::string, std::string> damagedCopies(const fs::path& folder, const std::string& name) {
  std::map<std::string, std::string> copies;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string file = entry.path().filename().string();
    if (file.starts_with(name + ".damaged-")) copies[file] = readFile(entry.path());
  }
  return copies;
}

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

struct DamagedCase {
  const char* what;
  std::string bytes;
};

class DamagedStoreFile : public StoreTest, public testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedStoreFile, OpensEmptyAndIsKeptAsideAtOnceUnderItsOwnName) {
  const std::string broken = GetParam().bytes;
  writeFile(folder_ / "settings.json", broken);
  const auto rid = load("settings.json", 60000);
  EXPECT_EQ(value("store.length", {{"rid", rid}}), 0);

  const auto copies = damagedCopies(folder_, "settings.json");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies.begin()->second, broken);
  EXPECT_FALSE(fs::exists(folder_ / "settings.json"));
  // The user is told once where the copy is.
  const Json notice = value("store.notice", {{"rid", rid}});
  ASSERT_TRUE(notice.is_string());
  EXPECT_NE(notice.get<std::string>().find(copies.begin()->first), std::string::npos) << notice;
  EXPECT_EQ(value("store.notice", {{"rid", rid}}), nullptr);

  value("store.set", {{"rid", rid}, {"key", "a"}, {"value", 1}});
  ASSERT_TRUE(save(rid));
  EXPECT_EQ(Json::parse(readFile(folder_ / "settings.json")), Json::parse(R"({"a": 1})"));
  EXPECT_EQ(damagedCopies(folder_, "settings.json"), copies);
}

INSTANTIATE_TEST_SUITE_P(
    Contents, DamagedStoreFile,
    testing::Values(DamagedCase{"cut_off", "{\"settings\": {\"layout\": "},
                    DamagedCase{"array", "[1, 2]"}, DamagedCase{"text", "\"text\""},
                    DamagedCase{"empty", ""}, DamagedCase{"null", "null"},
                    DamagedCase{"invalid_utf8", "{\"tasks\": \"\xff\xfe\"}"},
                    DamagedCase{"lone_surrogate", R"({"title": "\ud800"})"},
                    // Deeper than any page message may be, and deep enough to
                    // exhaust the stack of a recursive reader.
                    DamagedCase{"too_deep", "{\"a\": " + nested(100000) + "}"},
                    DamagedCase{"just_too_deep", "{\"a\": " + nested(kMaxJsonDepth + 1) + "}"}),
    [](const auto& param) { return std::string(param.param.what); });

TEST_F(StoreTest, TheHostsLookAtAFileLeavesTheDelayToTheFirstPage) {
  writeFile(folder_ / "settings.json", "{broken");
  const std::size_t looked = registry().open("settings.json", std::nullopt, false);
  const auto store = registry().find(looked);
  ASSERT_TRUE(store->keptAs());
  EXPECT_TRUE(store->keptAs()->filename().string().starts_with("settings.json.damaged-"));
  EXPECT_FALSE(store->autoSave());
  EXPECT_EQ(load("settings.json", 250), looked);
  EXPECT_EQ(store->autoSave(), std::chrono::milliseconds(250));
  // The page still hears where the copy went.
  EXPECT_TRUE(value("store.notice", {{"rid", looked}}).is_string());
  EXPECT_EQ(load("settings.json", 900), looked);
  EXPECT_EQ(store->autoSave(), std::chrono::milliseconds(250));
}

TEST_F(StoreTest, NestingUpToTheLimitIsKept) {
  const std::string deep = "{\"a\": " + nested(kMaxJsonDepth) + "}";
  writeFile(folder_ / "settings.json", deep);
  const auto rid = load("settings.json");
  EXPECT_EQ(value("store.length", {{"rid", rid}}), 1);
  EXPECT_TRUE(damagedCopies(folder_, "settings.json").empty());
  EXPECT_EQ(value("store.notice", {{"rid", rid}}), nullptr);
}

TEST_F(StoreTest, EveryDamagedFileKeepsItsOwnCopy) {
  const auto rid = load("tasks.json", 60000);
  for (const char* broken : {"{first", "{second", "{third"}) {
    writeFile(folder_ / "tasks.json", broken);
    value("store.reload", {{"rid", rid}});
    value("store.set", {{"rid", rid}, {"key", "tasks"}, {"value", Json::array()}});
    ASSERT_TRUE(save(rid));
  }
  std::set<std::string> kept;
  for (const auto& [name, bytes] : damagedCopies(folder_, "tasks.json")) kept.insert(bytes);
  EXPECT_EQ(kept, (std::set<std::string>{"{first", "{second", "{third"}));
}

TEST(DamagedCopyName, CarriesTheUtcTimeAndAnAttemptNumber) {
  using namespace std::chrono;
  const auto when = sys_days(year{2026} / December / 15) + 10h + 5min + 7s;
  EXPECT_EQ(damagedCopyName("tasks.json", when, 1), "tasks.json.damaged-20261215T100507Z");
  EXPECT_EQ(damagedCopyName("tasks.json", when, 3), "tasks.json.damaged-20261215T100507Z-3");
}

TEST(DamagedCopyName, IsTheTrueDateForAnyClockAComputerCanHave) {
  using namespace std::chrono;
  struct Case {
    sys_seconds when;
    const char* stamp;
  };
  const Case cases[] = {
      // Past the end of a nanosecond system_clock.
      {sys_days(year{2262} / April / 12) + 0h + 25min + 33s, "22620412T002533Z"},
      {sys_days(year{9999} / December / 31) + 23h + 59min + 59s, "99991231T235959Z"},
      // Before 1970: the second before a day starts belongs to the day before.
      {sys_days(year{1600} / January / 1), "16000101T000000Z"},
      {sys_days(year{1970} / January / 1) - 1s, "19691231T235959Z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(damagedCopyName("settings.json", c.when, 1),
              std::string("settings.json.damaged-") + c.stamp);
  }
  EXPECT_EQ(keptCopyName("tasks.json", "too-large", cases[1].when, 2),
            "tasks.json.too-large-99991231T235959Z-2");
}

// No FIFOs in a Windows folder; its devices are DeviceNamesAreNeitherReadNorWritten.
void makeFifo([[maybe_unused]] const fs::path& file, const fs::path&) {
#ifdef _WIN32
  GTEST_SKIP() << "no FIFOs on Windows";
#else
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
#endif
}

// Wine makes no symbolic links (and MinGW's std::filesystem cannot either);
// the Windows code refuses reparse points all the same.
void makeLink([[maybe_unused]] const fs::path& file, [[maybe_unused]] const fs::path& target) {
#ifdef _WIN32
  GTEST_SKIP() << "no symbolic links under Wine";
#else
  fs::create_symlink(target, file);
#endif
}

// Things in a store file's place that are not a regular file: never read,
// never waited on, never replaced.
struct NotRegularCase {
  const char* what;
  std::function<void(const fs::path& file, const fs::path& outside)> make;
};

class NotRegularStoreFile : public StoreTest, public testing::WithParamInterface<NotRegularCase> {};

TEST_P(NotRegularStoreFile, OpensEmptyAtOnceAndIsNeverTouched) {
  fs::create_directories(folder_);
  const fs::path file = folder_ / "settings.json";
  const fs::path outside = root_ / "outside.json";
  writeFile(outside, R"({"mine": true})");
  GetParam().make(file, outside);
  if (IsSkipped()) return;
  const auto before = fs::symlink_status(file).type();

  const auto start = std::chrono::steady_clock::now();
  const auto rid = load("settings.json");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(value("store.length", {{"rid", rid}}), 0);
  EXPECT_TRUE(value("store.notice", {{"rid", rid}}).is_string());

  value("store.set", {{"rid", rid}, {"key", "a"}, {"value", 1}});
  EXPECT_FALSE(save(rid));
  EXPECT_EQ(value("store.get", {{"rid", rid}, {"key", "a"}}), Json::parse("[null, false]"));
  EXPECT_EQ(fs::symlink_status(file).type(), before);
  EXPECT_EQ(readFile(outside), R"({"mine": true})");
  EXPECT_TRUE(damagedCopies(folder_, "settings.json").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NotRegularStoreFile,
    testing::Values(NotRegularCase{"fifo", makeFifo},
                    NotRegularCase{"folder", [](const fs::path& file,
                                                const fs::path&) { fs::create_directory(file); }},
                    NotRegularCase{"link_out_of_the_folder", makeLink},
                    NotRegularCase{"dangling_link",
                                   [](const fs::path& file, const fs::path& outside) {
                                     makeLink(file, outside.string() + ".missing");
                                   }}),
    [](const auto& param) { return std::string(param.param.what); });

#ifdef _WIN32
TEST_F(StoreTest, DeviceNamesAreNeitherReadNorWritten) {
  fs::create_directories(folder_);
  for (const char* name : {"NUL", "COM1.json"}) {
    SCOPED_TRACE(name);
    const auto start = std::chrono::steady_clock::now();
    const auto rid = load(name);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(value("store.length", {{"rid", rid}}), 0);
    EXPECT_TRUE(value("store.notice", {{"rid", rid}}).is_string());
    value("store.set", {{"rid", rid}, {"key", "a"}, {"value", 1}});
    EXPECT_FALSE(save(rid));
  }
}

// Windows' form of an unreadable file: another program holds it unshared.
TEST_F(StoreTest, FileAnotherProgramHoldsIsNeitherLostNorReplaced) {
  writeFile(folder_ / "tasks.json", R"({"tasks": ["mine"]})");
  HANDLE held = CreateFileW((folder_ / "tasks.json").c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const auto rid = load("tasks.json", 60000);
  EXPECT_EQ(value("store.length", {{"rid", rid}}), 0);
  EXPECT_TRUE(value("store.notice", {{"rid", rid}}).is_string());
  value("store.set", {{"rid", rid}, {"key", "tasks"}, {"value", Json::array()}});
  EXPECT_FALSE(save(rid));
  CloseHandle(held);
  EXPECT_EQ(readFile(folder_ / "tasks.json"), R"({"tasks": ["mine"]})");
}
#endif

// Every file of the folder, with its bytes: what a store left untouched.
std::map<std::string, std::string> folderContents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = readFile(entry.path());
  }
  return files;
}

TEST_F(StoreTest, FileWithoutReadPermissionStaysAsItIsAndRefusesSaves) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX modes and another user's process (fork); see "
                  "FileThatCannotBeReadStaysAsItIs";
#else
  writeFile(folder_ / "tasks.json", R"({"tasks": ["mine"]})");
  fs::permissions(folder_ / "tasks.json", fs::perms::owner_write);
  // Root reads any file: the store opens it as an ordinary user instead.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool ok = true;
    if (::geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      for (const fs::path& p : {root_, data_, folder_, folder_ / "tasks.json"}) {
        ok = ok && ::chown(p.c_str(), kNobody, kNobody) == 0;
      }
      ok = ok && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
    }
    JsonStore store(folder_ / "tasks.json", std::nullopt);
    const auto notice = store.takeNotice();
    ok = ok && store.length() == 0 && notice &&
         notice->find("permission denied") != std::string::npos;
    store.set("tasks", Json::array({"new"}));
    bool refused = false;
    try {
      store.saveNow();
    } catch (const std::exception& e) {
      refused = std::string(e.what()).find("permission denied") != std::string::npos;
    }
    ::_exit(ok && refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // A later start that can read it finds it whole, where it was.
  EXPECT_EQ(folderContents(folder_),
            (std::map<std::string, std::string>{{"tasks.json", R"({"tasks": ["mine"]})"}}));
  JsonStore later(folder_ / "tasks.json", std::nullopt);
  EXPECT_EQ(later.get("tasks"), Json::array({"mine"}));
#endif
}

// A read that fails for any reason (a failing disk, no descriptors or memory
// left) is not a damaged file: nothing is kept aside or written over it.
TEST_F(StoreTest, FileThatCannotBeReadStaysAsItIs) {
  writeFile(folder_ / "tasks.json", R"({"tasks": ["mine"]})");
  for (const char* error : {"Input/output error", "Too many open files", "Cannot allocate memory",
                            "Permission denied"}) {
    SCOPED_TRACE(error);
    int reads = 0;
    JsonStore store(folder_ / "tasks.json", std::nullopt, [&](const fs::path&) {
      ++reads;
      StoreFileRead read;
      read.kind = StoreFileRead::Kind::unreadable;
      read.error = error;
      return read;
    });
    const auto notice = store.takeNotice();
    ASSERT_TRUE(notice);
    std::string lowered = error;
    lowered[0] = static_cast<char>(lowered[0] - 'A' + 'a');
    EXPECT_NE(notice->find("(" + lowered + ")"), std::string::npos) << *notice;
    EXPECT_EQ(store.length(), 0u);
    store.set("tasks", Json::array({"new"}));
    EXPECT_THROW(store.saveNow(), std::runtime_error);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(folderContents(folder_),
              (std::map<std::string, std::string>{{"tasks.json", R"({"tasks": ["mine"]})"}}));
  }
  // Readable again: the store has the file's content and saves once more.
  JsonStore store(folder_ / "tasks.json", std::nullopt);
  EXPECT_EQ(store.get("tasks"), Json::array({"mine"}));
  store.set("tasks", Json::array({"mine", "new"}));
  EXPECT_NO_THROW(store.saveNow());
}

TEST_F(StoreTest, AFileOverTheSizeLimitIsNotReadAndIsKeptAsideAsTooLarge) {
  fs::create_directories(folder_);
  struct Case {
    std::uintmax_t size;
    StoreFileRead::Kind kind;
  };
  const std::string object = R"({"a": 1})";
  for (const Case& c : {Case{object.size() - 1, StoreFileRead::Kind::tooLarge},
                        Case{object.size(), StoreFileRead::Kind::regular}}) {
    writeFile(folder_ / "limit.json", object);
    EXPECT_EQ(readStoreFile(folder_ / "limit.json", c.size).kind, c.kind) << c.size;
  }

  // The real limit, with a file one byte past it that holds no data.
  writeFile(folder_ / "tasks.json", R"({"tasks": [)");
  fs::resize_file(folder_ / "tasks.json", kStoreFileLimit + 1);
  JsonStore store(folder_ / "tasks.json", std::nullopt);
  EXPECT_EQ(store.length(), 0u);
  const auto notice = store.takeNotice();
  ASSERT_TRUE(notice);
  EXPECT_NE(notice->find("larger than 64 MiB"), std::string::npos) << *notice;
  // The program never writes such a file, and the notice does not say
  // another program did.
  EXPECT_EQ(notice->find("ever writes"), std::string::npos) << *notice;
  EXPECT_FALSE(fs::exists(folder_ / "tasks.json"));
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(folder_)) {
    if (entry.path().filename().string().starts_with("tasks.json.too-large-"))
      kept.push_back(entry.path());
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NE(notice->find(kept[0].filename().string()), std::string::npos);
  EXPECT_EQ(fs::file_size(kept[0]), kStoreFileLimit + 1);
  // A new file takes its place at the next save.
  store.set("tasks", Json::array());
  store.saveNow();
  EXPECT_EQ(Json::parse(readFile(folder_ / "tasks.json")), Json::parse(R"({"tasks": []})"));
}

TEST_F(StoreTest, FailedSaveIsAnErrorReplyAndTheMemoryGoesBackToTheFile) {
  writeFile(folder_ / "tasks.json", R"({"tasks": ["kept"]})");
  const auto rid = load("tasks.json", 60000);
  // The file cannot be replaced while a folder stands in its place.
  fs::rename(folder_ / "tasks.json", root_ / "tasks.json");
  fs::create_directory(folder_ / "tasks.json");
  value("store.set", {{"rid", rid}, {"key", "tasks"}, {"value", {"kept", "new"}}});
  EXPECT_FALSE(save(rid));
  EXPECT_EQ(value("store.get", {{"rid", rid}, {"key", "tasks"}}),
            Json::parse(R"([["kept"], true])"));

  // Once the way is clear, a retry stores the change once.
  fs::remove(folder_ / "tasks.json");
  fs::rename(root_ / "tasks.json", folder_ / "tasks.json");
  value("store.set", {{"rid", rid}, {"key", "tasks"}, {"value", {"kept", "new"}}});
  ASSERT_TRUE(save(rid));
  EXPECT_EQ(Json::parse(readFile(folder_ / "tasks.json")),
            Json::parse(R"({"tasks": ["kept", "new"]})"));
}

TEST_F(StoreTest, ChangeLostByAFailedAutomaticSaveFailsTheNextSave) {
  writeFile(folder_, "not a folder");
  const auto rid = load("settings.json", 1);
  value("store.set", {{"rid", rid}, {"key", "a"}, {"value", 1}});
  // The automatic save fails on its own and takes the change back.
  const auto end = std::chrono::steady_clock::now() + 3s;
  while (value("store.length", {{"rid", rid}}) != 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(value("store.length", {{"rid", rid}}), 0);
  fs::remove(folder_);
  // Nothing of the lost change is there, so this save must not report success.
  EXPECT_FALSE(save(rid));
  value("store.set", {{"rid", rid}, {"key", "a"}, {"value", 1}});
  EXPECT_TRUE(save(rid));
}

TEST_F(StoreTest, SavingKeepsTheFilesPermissions) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX modes; on Windows ReplaceFileW keeps the file's ACL, which Wine does "
                  "not model";
#endif
  writeFile(folder_ / "settings.json", R"({"a": 1})");
  fs::permissions(folder_ / "settings.json", fs::perms(0640));
  const auto rid = load("settings.json");
  value("store.set", {{"rid", rid}, {"key", "a"}, {"value", 2}});
  ASSERT_TRUE(save(rid));
  EXPECT_EQ(fs::status(folder_ / "settings.json").permissions(), fs::perms(0640));

  const auto fresh = load("tasks.json");
  value("store.set", {{"rid", fresh}, {"key", "tasks"}, {"value", Json::array()}});
  ASSERT_TRUE(save(fresh));
  EXPECT_EQ(fs::status(folder_ / "tasks.json").permissions(), fs::perms(0600));
}

TEST_F(StoreTest, TemporaryFilesOfACrashedWriterAreRemovedAndNothingElse) {
  // Each system's writer names its temporary files its own way.
#ifdef _WIN32
  const fs::path crashed = folder_ / ".settings.json.velmorane-4242-1.tmp";
  const fs::path writing = folder_ / ".settings.json.velmorane-4343-7.tmp";
#else
  const fs::path crashed = folder_ / ".settings.json.velmorane-Ab12Cd";
  const fs::path writing = folder_ / ".settings.json.velmorane-Xy34Zw";
#endif
  writeFile(crashed, "{\"half");
  writeFile(writing, "{\"in progress");
  // The user's own hidden files, some shaped much like ours.
  const std::vector<std::string> users = {".hidden-notes",
                                          ".settings.json.backup",
                                          ".notes.202412",
                                          ".my.photos",
                                          ".settings.json.Ab12Cd",
                                          ".tasks.json.4242-1.tmp",
                                          ".other.json.velmorane-Ab12Cd",
                                          ".settings.json.velmorane-Ab12Cd.old"};
  for (const std::string& name : users) writeFile(folder_ / name, "mine");
  writeFile(folder_ / "settings.json", "{}");
  // Another running instance is writing this one: it holds it (locked, or
  // open unshared as Windows' writer does).
#ifdef _WIN32
  HANDLE busy = CreateFileW(writing.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(busy, INVALID_HANDLE_VALUE);
  load("settings.json");
  load("tasks.json");
  CloseHandle(busy);
#else
  const int busy = ::open(writing.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(busy, 0);
  ASSERT_EQ(::flock(busy, LOCK_EX), 0);
  load("settings.json");
  load("tasks.json");
  ::close(busy);
#endif
  EXPECT_FALSE(fs::exists(crashed));
  EXPECT_TRUE(fs::exists(writing));
  for (const std::string& name : users) EXPECT_TRUE(fs::exists(folder_ / name)) << name;
  EXPECT_TRUE(fs::exists(folder_ / "settings.json"));
}

TEST_F(StoreTest, NamesBeyondAsciiKeepTheirLetters) {
  const std::string name = "tâches नेपाल.json";
  const fs::path file = folder_ / fs::path(u8"tâches नेपाल.json");
  writeFile(file, "{broken");
  const auto rid = load(name, 60000);
  EXPECT_EQ(damagedCopies(folder_, name).size(), 1u);
  value("store.set", {{"rid", rid}, {"key", "a"}, {"value", 1}});
  ASSERT_TRUE(save(rid));
  EXPECT_EQ(Json::parse(readFile(file)), Json::parse(R"({"a": 1})"));
}

TEST_F(StoreTest, LongFolderPathsWork) {
  // Past Windows' old limit of 260 characters.
  std::string name;
  fs::path deep = folder_;
  for (char c : std::string("abcde")) {
    name += std::string(60, c) + "/";
    deep /= std::string(60, c);
  }
  const auto rid = load(name + "settings.json");
  value("store.set", {{"rid", rid}, {"key", "a"}, {"value", 1}});
  ASSERT_TRUE(save(rid));
  ASSERT_GT((deep / "settings.json").native().size(), 300u);
  EXPECT_EQ(Json::parse(readFile(deep / "settings.json")), Json::parse(R"({"a": 1})"));
}

TEST_F(StoreTest, ValidFileIsNotKeptAside) {
  writeFile(folder_ / "settings.json", R"({"a": 1})");
  const auto rid = load("settings.json");
  value("store.set", {{"rid", rid}, {"key", "b"}, {"value", 2}});
  ASSERT_TRUE(save(rid));
  EXPECT_TRUE(damagedCopies(folder_, "settings.json").empty());
  EXPECT_EQ(value("store.notice", {{"rid", rid}}), nullptr);
  EXPECT_EQ(Json::parse(readFile(folder_ / "settings.json")), Json::parse(R"({"a": 1, "b": 2})"));
}

#ifdef _WIN32
TEST(StoreCrash, KilledWriterLeavesTheOldOrTheNewFile) {
  GTEST_SKIP() << "a forked writer killed by SIGKILL; on Windows ReplaceFileW's write-through "
                  "replacement is checked against Microsoft's reference only";
}
#else
// A record whose padding depends on its number, so a torn or mixed file
// cannot pass for a whole one.
Json crashRecord(int n) {
  return {{"settings", {{"n", n}, {"pad", std::string(20000 + (n % 13) * 2000, 'a' + n % 26)}}}};
}

// The file parses and is one whole record.
testing::AssertionResult holdsOneWholeRecord(const fs::path& file) {
  const Json seen = Json::parse(readFile(file), nullptr, false);
  if (seen.is_discarded()) return testing::AssertionFailure() << "torn file";
  if (!seen.contains("settings") || !seen["settings"].contains("n")) {
    return testing::AssertionFailure() << "not a record";
  }
  if (seen != crashRecord(seen["settings"]["n"].get<int>())) {
    return testing::AssertionFailure() << "mixed file";
  }
  return testing::AssertionSuccess();
}

// A child process that saves records in a loop until it is killed.
class WriterProcess {
 public:
  WriterProcess(const fs::path& file, int first) {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::close(ready[0]);
      JsonStore store(file, std::nullopt);
      for (int n = first;; ++n) {
        store.set("settings", crashRecord(n)["settings"]);
        store.saveNow();
        if (n == first) {
          // Writing has begun: the parent may start its clock.
          const char byte = 1;
          if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
          ::close(ready[1]);
        }
      }
    }
    ::close(ready[1]);
    char byte = 0;
    const bool started = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (!started) throw std::runtime_error("the writer did not start");
  }
  ~WriterProcess() { kill(); }
  WriterProcess(const WriterProcess&) = delete;
  WriterProcess& operator=(const WriterProcess&) = delete;

  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

TEST(StoreCrash, KilledWriterLeavesTheOldOrTheNewFile) {
  TempFolder folder;
  const fs::path file = folder.path() / "settings.json";
  writeFileAtomically(file, formatStoreFile(crashRecord(0)));

  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> pause(0, 10000);
  const auto end = std::chrono::steady_clock::now() + 1500ms;
  int kills = 0;
  for (int first = 1; std::chrono::steady_clock::now() < end; first += 100000) {
    WriterProcess writer(file, first);
    // Readers during the writes see whole files too.
    const auto killAt = std::chrono::steady_clock::now() + std::chrono::microseconds(pause(random));
    while (std::chrono::steady_clock::now() < killAt) {
      ASSERT_TRUE(holdsOneWholeRecord(file)) << "while writing, round " << kills;
    }
    writer.kill();
    ++kills;
    ASSERT_TRUE(holdsOneWholeRecord(file)) << "after kill " << kills;
  }
  EXPECT_GE(kills, 5);
}
#endif

}  // namespace
}  // namespace velmorane

namespace velmorane {
namespace {

struct MergeCase {
  const char* what;
  const char* base;
  const char* ours;
  const char* theirs;
  const char* merged;  // null: a conflict
};

class StoreMerge : public testing::TestWithParam<MergeCase> {};

TEST_P(StoreMerge, TakesEachSidesOwnChanges) {
  const MergeCase& c = GetParam();
  const auto merged =
      mergeStoreChanges(Json::parse(c.base), Json::parse(c.ours), Json::parse(c.theirs));
  if (!c.merged) {
    EXPECT_FALSE(merged) << *merged;
  } else {
    ASSERT_TRUE(merged);
    EXPECT_EQ(*merged, Json::parse(c.merged));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Contents, StoreMerge,
    testing::Values(
        MergeCase{"only theirs changed", R"({"a": 1})", R"({"a": 1})", R"({"a": 2})",
                  R"({"a": 2})"},
        MergeCase{"other keys each", R"({"a": 1})", R"({"a": 1, "b": 2})", R"({"a": 1, "c": 3})",
                  R"({"a": 1, "b": 2, "c": 3})"},
        MergeCase{"one key both ways", R"({"a": 1})", R"({"a": 2})", R"({"a": 3})", nullptr},
        MergeCase{"one key the same way", R"({"a": 1})", R"({"a": 2})", R"({"a": 2})",
                  R"({"a": 2})"},
        MergeCase{"removed here, kept there", R"({"a": 1, "b": 1})", R"({"b": 1})",
                  R"({"a": 1, "b": 1})", R"({"b": 1})"},
        MergeCase{"removed here, changed there", R"({"a": 1})", R"({})", R"({"a": 2})", nullptr},
        MergeCase{"a task added on each side", R"({"tasks": [{"id": "a", "title": "A"}]})",
                  R"({"tasks": [{"id": "a", "title": "A"}, {"id": "o", "title": "mine"}]})",
                  R"({"tasks": [{"id": "a", "title": "A"}, {"id": "t", "title": "theirs"}]})",
                  R"({"tasks": [{"id": "a", "title": "A"}, {"id": "t", "title": "theirs"},
                                {"id": "o", "title": "mine"}]})"},
        MergeCase{"one task completed, another deleted",
                  R"({"tasks": [{"id": "a", "done": false}, {"id": "b", "done": false}]})",
                  R"({"tasks": [{"id": "a", "done": true}, {"id": "b", "done": false}]})",
                  R"({"tasks": [{"id": "a", "done": false}]})",
                  R"({"tasks": [{"id": "a", "done": true}]})"},
        MergeCase{"one task changed both ways", R"({"tasks": [{"id": "a", "title": "A"}]})",
                  R"({"tasks": [{"id": "a", "title": "B"}]})",
                  R"({"tasks": [{"id": "a", "title": "C"}]})", nullptr},
        MergeCase{"a task deleted here, edited there", R"({"tasks": [{"id": "a", "n": 1}]})",
                  R"({"tasks": []})", R"({"tasks": [{"id": "a", "n": 2}]})", nullptr},
        MergeCase{"lists without ids", R"({"l": [1]})", R"({"l": [1, 2]})", R"({"l": [1, 3]})",
                  nullptr},
        // Neither copy found a file: both started a list.
        MergeCase{"a list both started", R"({})", R"({"tasks": [{"id": "o"}]})",
                  R"({"tasks": [{"id": "t"}]})", R"({"tasks": [{"id": "t"}, {"id": "o"}]})"},
        MergeCase{"a value both set", R"({})", R"({"layout": "a"})", R"({"layout": "b"})",
                  nullptr}),
    [](const auto& param) { return test::caseName(param.index, param.param.what); });

// Two copies of the program on one data folder: each its own registry.
TEST_F(StoreTest, ASecondCopysWriteIsNotLostWhenTheFirstSavesLater) {
  writeFile(folder_ / "tasks.json", R"({"tasks": [{"id": "a", "title": "old"}]})");
  const auto rid = load("tasks.json", 60000);
  {
    StoreRegistry other(folder_);
    auto store = other.find(other.open("tasks.json", std::nullopt));
    store->set("tasks", Json::parse(R"([{"id": "a", "title": "old"}, {"id": "b", "title": "B"}])"));
    EXPECT_FALSE(store->saveNow());
  }
  value("store.set",
        {{"rid", rid}, {"key", "tasks"}, {"value", Json::parse(R"([{"id": "a", "title": "old"},
                                                 {"id": "c", "title": "C"}])")}});
  auto answer = op("store.save", {{"rid", rid}});
  ASSERT_TRUE(main_.runUntil([&] { return answer->settled; }));
  ASSERT_TRUE(answer->ok) << answer->payload;
  EXPECT_EQ(answer->payload, Json::parse(R"({"merged": true})"));
  const Json both = Json::parse(
      R"([{"id": "a", "title": "old"}, {"id": "b", "title": "B"}, {"id": "c", "title": "C"}])");
  EXPECT_EQ(Json::parse(readFile(folder_ / "tasks.json"))["tasks"], both);
  EXPECT_EQ(value("store.get", {{"rid", rid}, {"key", "tasks"}})[0], both);
  // Nothing changed since: the next save writes without merging.
  EXPECT_TRUE(save(rid));
}

TEST_F(StoreTest, AConflictingChangeIsRefusedAndTheOtherCopysFileIsRead) {
  writeFile(folder_ / "settings.json", R"({"layout": "horizontal"})");
  const auto rid = load("settings.json", 60000);
  {
    StoreRegistry other(folder_);
    auto store = other.find(other.open("settings.json", std::nullopt));
    store->set("layout", "vertical");
    store->saveNow();
  }
  value("store.set", {{"rid", rid}, {"key", "layout"}, {"value", "compact"}});
  auto answer = op("store.save", {{"rid", rid}});
  ASSERT_TRUE(main_.runUntil([&] { return answer->settled; }));
  EXPECT_FALSE(answer->ok);
  EXPECT_NE(answer->payload.get<std::string>().find("another copy of Velmorane"), std::string::npos)
      << answer->payload;
  EXPECT_EQ(Json::parse(readFile(folder_ / "settings.json")),
            Json::parse(R"({"layout": "vertical"})"));
  EXPECT_EQ(value("store.get", {{"rid", rid}, {"key", "layout"}}), Json::array({"vertical", true}));
  // Now in step with the file: a new change is saved.
  value("store.set", {{"rid", rid}, {"key", "layout"}, {"value", "compact"}});
  EXPECT_TRUE(save(rid));
  EXPECT_EQ(Json::parse(readFile(folder_ / "settings.json")),
            Json::parse(R"({"layout": "compact"})"));
}

TEST_F(StoreTest, AFileDamagedSinceItWasReadIsKeptAsideBeforeTheWrite) {
  writeFile(folder_ / "settings.json", R"({"layout": "horizontal"})");
  JsonStore store(folder_ / "settings.json", std::nullopt);
  fs::remove(folder_ / "settings.json");
  writeFile(folder_ / "settings.json", "{damaged by someone");
  store.set("layout", "vertical");
  EXPECT_FALSE(store.saveNow());
  EXPECT_EQ(Json::parse(readFile(folder_ / "settings.json")),
            Json::parse(R"({"layout": "vertical"})"));
  const auto copies = damagedCopies(folder_, "settings.json");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies.begin()->second, "{damaged by someone");
}

TEST_F(StoreTest, AContentTheReaderWouldRefuseIsNotWritten) {
  writeFile(folder_ / "tasks.json", R"({"tasks": []})");
  JsonStore store(folder_ / "tasks.json", std::nullopt);
  // Small in memory, past the limit once written: each character is written
  // as six ("\u0001").
  store.set("tasks", std::string(kStoreFileLimit / 6 + 1, '\x01'));
  try {
    store.saveNow();
    ADD_FAILURE() << "saved";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("larger than 64 MiB"), std::string::npos) << e.what();
  }
  EXPECT_EQ(readFile(folder_ / "tasks.json"), R"({"tasks": []})");
  EXPECT_EQ(store.get("tasks"), Json::array());
}

}  // namespace
}  // namespace velmorane
