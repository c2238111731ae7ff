#include "lib/store.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <random>
#include <sstream>

#include "case_name.hpp"
#include "lib/store_file.hpp"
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

TEST_F(StoreTest, FailedSaveIsAnErrorReply) {
  // The data folder cannot be created: a file sits where it should be.
  writeFile(folder_, "not a folder");
  const auto rid = load("settings.json");
  value("store.set", {{"rid", rid}, {"key", "a"}, {"value", 1}});
  EXPECT_FALSE(save(rid));
}

class UnreadableStoreFile : public StoreTest, public testing::WithParamInterface<const char*> {};

TEST_P(UnreadableStoreFile, OpensEmptyAndIsKeptAsCorruptOnTheNextSave) {
  const std::string broken = GetParam();
  writeFile(folder_ / "settings.json", broken);
  const auto rid = load("settings.json", 60000);
  EXPECT_EQ(value("store.length", {{"rid", rid}}), 0);
  EXPECT_EQ(readFile(folder_ / "settings.json"), broken);

  value("store.set", {{"rid", rid}, {"key", "a"}, {"value", 1}});
  ASSERT_TRUE(save(rid));
  EXPECT_EQ(readFile(folder_ / "settings.json.corrupt"), broken);
  EXPECT_EQ(Json::parse(readFile(folder_ / "settings.json")), Json::parse(R"({"a": 1})"));

  // Only the first save keeps the old bytes aside.
  value("store.set", {{"rid", rid}, {"key", "a"}, {"value", 2}});
  ASSERT_TRUE(save(rid));
  EXPECT_EQ(readFile(folder_ / "settings.json.corrupt"), broken);
}

INSTANTIATE_TEST_SUITE_P(Contents, UnreadableStoreFile,
                         testing::Values("{\"settings\": {\"layout\": ", "[1, 2]", "\"text\"", "",
                                         "null"),
                         test::namedBy([](const std::string& text) { return text; }));

TEST_F(StoreTest, ValidFileIsNotKeptAside) {
  writeFile(folder_ / "settings.json", R"({"a": 1})");
  const auto rid = load("settings.json");
  value("store.set", {{"rid", rid}, {"key", "b"}, {"value", 2}});
  ASSERT_TRUE(save(rid));
  EXPECT_FALSE(fs::exists(folder_ / "settings.json.corrupt"));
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
