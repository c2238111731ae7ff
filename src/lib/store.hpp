// The key-value store facility: JSON object files in the per-user data
// folder, one store per file for the whole process, saved on a worker.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lib/dispatch.hpp"

namespace velmorane {

// Resolves a store name inside `folder`. Refuses absolute names, names with a
// ".." component, empty names and names whose folder resolves (through
// symlinks too) outside `folder`. The last component is not followed: a link
// there is the store's file, which is never read or replaced. Throws
// ArgumentError.
std::filesystem::path resolveStorePath(const std::filesystem::path& folder,
                                       const std::string& name);

// The file's exact form: the object pretty-printed with a two-space indent.
std::string formatStoreFile(const Json& object);

// The name a damaged store file is kept under: "<name>.damaged-<UTC time>",
// with "-<attempt>" from the second attempt on, so no copy replaces another.
std::string damagedCopyName(const std::string& fileName, std::chrono::system_clock::time_point when,
                            int attempt);

// One store. The data is guarded by the store's own mutex, so the main
// thread may change it while the worker saves a snapshot.
class JsonStore {
 public:
  using Clock = std::chrono::steady_clock;

  JsonStore(std::filesystem::path file, std::optional<Clock::duration> autoSave);
  JsonStore(const JsonStore&) = delete;
  JsonStore& operator=(const JsonStore&) = delete;

  const std::filesystem::path& file() const { return file_; }
  std::optional<Clock::duration> autoSave() const { return autoSave_; }

  std::optional<Json> get(const std::string& key) const;
  bool has(const std::string& key) const;
  std::vector<std::string> keys() const;
  Json values() const;
  Json entries() const;
  std::size_t length() const;

  void set(const std::string& key, Json value);
  // Whether the key was there.
  bool erase(const std::string& key);
  void clear();
  // No defaults are ever given, so a reset empties the store.
  void reset();

  // Reads the file again. A missing file, or one that is not a regular file,
  // gives an empty store; a damaged or unreadable one is first kept aside
  // under a name of its own (damagedCopyName).
  void reload();

  // What the user is to be told about the file, once: where a damaged file
  // was kept, or that the file cannot be used. Empty after the first call.
  std::optional<std::string> takeNotice();

  // Writes the current content now, on the calling thread. On failure the
  // memory goes back to what the file holds and the error is thrown.
  // `reported`: the caller tells a page the outcome. A change dropped by a
  // failed write nobody was told of fails the next reported save.
  void saveNow(bool reported = true);

 private:
  void readFile();
  // Moves a damaged file out of the way; throws when it cannot.
  void keepAside();

  const std::filesystem::path file_;
  const std::optional<Clock::duration> autoSave_;
  mutable std::mutex mutex_;
  Json data_ = Json::object();
  // What the file holds as far as this store knows.
  Json saved_ = Json::object();
  std::uint64_t changes_ = 0;
  // The file is damaged and still in place: keep it aside before a save.
  bool pendingAside_ = false;
  std::optional<std::string> notice_;
  std::optional<std::string> droppedUnreported_;
  // Serialises writes of this file (worker saves and direct saveNow calls).
  std::mutex writeMutex_;
};

// Every store of the process, and the worker that saves them.
class StoreRegistry {
 public:
  // Called on the worker after each write; `error` is empty on success.
  using SaveObserver =
      std::function<void(const std::filesystem::path& file, const std::string& error)>;
  using SaveDone = std::function<void(const std::string& error)>;

  // `folder` is the per-user data folder; it is created by the first save.
  // Temporary files a crashed writer left there are removed.
  explicit StoreRegistry(std::filesystem::path folder, SaveObserver observer = {});
  ~StoreRegistry();
  StoreRegistry(const StoreRegistry&) = delete;
  StoreRegistry& operator=(const StoreRegistry&) = delete;

  const std::filesystem::path& folder() const { return folder_; }

  // Opens (or joins) the store of `name`; the first opening fixes the delay
  // (none: no automatic saves). Returns the store's id. Throws ArgumentError.
  std::size_t open(const std::string& name, std::optional<JsonStore::Clock::duration> autoSave);
  // The store with this id, or null.
  std::shared_ptr<JsonStore> find(std::size_t id) const;

  // After a change: restarts the store's auto-save delay.
  void changed(std::size_t id);
  // After a reload: the file already holds the content, drop a pending save.
  void cancelPending(std::size_t id);
  // Writes the store on the worker as soon as possible; `done` runs there.
  void saveSoon(std::size_t id, SaveDone done);

  // Writes every pending auto-save and stops the worker. Idempotent; the
  // destructor calls it.
  void shutdown();

 private:
  struct Job {
    std::size_t id;
    SaveDone done;
  };
  void run();
  void write(std::size_t id, const SaveDone& done);

  const std::filesystem::path folder_;
  const SaveObserver observer_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::shared_ptr<JsonStore>> stores_;
  std::map<std::filesystem::path, std::size_t> byFile_;
  std::map<std::size_t, JsonStore::Clock::time_point> due_;
  std::vector<Job> jobs_;
  bool stopping_ = false;
  std::thread worker_;
};

// Registers the store.* operations. Replies to saves come back through
// `post`, on the main thread.
void addStoreOps(Dispatcher& dispatcher, StoreRegistry& registry, PostToMain post);

}  // namespace velmorane
