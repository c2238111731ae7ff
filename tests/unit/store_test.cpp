#include "lib/store.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
  Json value(const std::string& name, const Json& args) {
    auto answer = op(name, args);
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
  const fs::path folder_ = root_ / "data" / "com.velmorane.widget";
  Dispatcher dispatcher_;
  MainQueue main_;
  std::atomic<int> writes_{0};
  std::unique_ptr<StoreRegistry> registry_;
};

class RefusedStorePath : public StoreTest, public testing::WithParamInterface<std::string> {};

TEST_P(RefusedStorePath, IsAnArgumentError) {
  // A symlink inside the folder that leads out of it.
  fs::create_directories(folder_);
  fs::create_directories(root_ / "outside");
  fs::create_directory_symlink(root_ / "outside", folder_ / "escape");

  auto answer = op("store.load", {{"path", GetParam()}, {"autoSave", 200}});
  ASSERT_TRUE(answer->settled);
  EXPECT_FALSE(answer->ok);
}

INSTANTIATE_TEST_SUITE_P(Names, RefusedStorePath,
                         testing::Values("/etc/passwd", "../x.json", "sub/../../x.json",
                                         "sub/../x.json", "..", "", ".", "sub/..", "escape/x.json",
                                         std::string("nul\0byte.json", 13)),
                         test::namedBy([](const std::string& name) { return name; }));

TEST_F(StoreTest, AcceptedNamesResolveInsideTheFolder) {
  fs::create_directories(folder_);
  const fs::path base = fs::canonical(folder_);
  EXPECT_EQ(resolveStorePath(folder_, "settings.json"), base / "settings.json");
  EXPECT_EQ(resolveStorePath(folder_, "./settings.json"), base / "settings.json");
  EXPECT_EQ(resolveStorePath(folder_, "sub/tasks.json"), base / "sub" / "tasks.json");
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
  const auto when = sys_days(year{2026} / December / 15) + 10h + 5min + 7s + 300ms;
  EXPECT_EQ(damagedCopyName("tasks.json", when, 1), "tasks.json.damaged-20261215T100507Z");
  EXPECT_EQ(damagedCopyName("tasks.json", when, 3), "tasks.json.damaged-20261215T100507Z-3");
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
    testing::Values(NotRegularCase{"fifo",
                                   [](const fs::path& file, const fs::path&) {
                                     ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
                                   }},
                    NotRegularCase{"folder", [](const fs::path& file,
                                                const fs::path&) { fs::create_directory(file); }},
                    NotRegularCase{"link_out_of_the_folder",
                                   [](const fs::path& file, const fs::path& outside) {
                                     fs::create_symlink(outside, file);
                                   }},
                    NotRegularCase{"dangling_link",
                                   [](const fs::path& file, const fs::path& outside) {
                                     fs::create_symlink(outside.string() + ".missing", file);
                                   }}),
    [](const auto& param) { return std::string(param.param.what); });

TEST_F(StoreTest, FileWithoutReadPermissionIsKeptAside) {
  writeFile(folder_ / "tasks.json", R"({"tasks": ["mine"]})");
  fs::permissions(folder_ / "tasks.json", fs::perms::none);
  // Root reads any file: the store opens it as an ordinary user instead.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool ok = true;
    if (::geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      for (const fs::path& p : {root_, root_ / "data", folder_, folder_ / "tasks.json"}) {
        ok = ok && ::chown(p.c_str(), kNobody, kNobody) == 0;
      }
      ok = ok && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
    }
    JsonStore store(folder_ / "tasks.json", std::nullopt);
    const auto notice = store.takeNotice();
    const auto copies = damagedCopies(folder_, "tasks.json");
    ok = ok && store.length() == 0 && copies.size() == 1 && notice &&
         notice->find(copies.begin()->first) != std::string::npos &&
         !fs::exists(folder_ / "tasks.json");
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The copy keeps the bytes, for the user to take back once readable.
  const auto copies = damagedCopies(folder_, "tasks.json");
  ASSERT_EQ(copies.size(), 1u);
  fs::permissions(folder_ / copies.begin()->first, fs::perms::owner_read);
  EXPECT_EQ(readFile(folder_ / copies.begin()->first), R"({"tasks": ["mine"]})");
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

TEST_F(StoreTest, TemporaryFilesOfACrashedWriterAreRemovedAtStart) {
  writeFile(folder_ / ".settings.json.Ab12Cd", "{\"half");
  writeFile(folder_ / ".settings.json.Xy34Zw", "{\"in progress");
  writeFile(folder_ / ".hidden-notes", "mine");
  writeFile(folder_ / "settings.json", "{}");
  // Another running instance is writing this one: it holds its lock.
  const int busy = ::open((folder_ / ".settings.json.Xy34Zw").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(busy, 0);
  ASSERT_EQ(::flock(busy, LOCK_EX), 0);
  registry();
  ::close(busy);
  EXPECT_FALSE(fs::exists(folder_ / ".settings.json.Ab12Cd"));
  EXPECT_TRUE(fs::exists(folder_ / ".settings.json.Xy34Zw"));
  EXPECT_TRUE(fs::exists(folder_ / ".hidden-notes"));
  EXPECT_TRUE(fs::exists(folder_ / "settings.json"));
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

}  // namespace
}  // namespace velmorane
