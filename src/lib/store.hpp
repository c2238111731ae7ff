// The key-value store facility: JSON object files in the per-user data
// folder, one store per file for the whole process, saved on a worker.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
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
// ".." component, empty names and anything that resolves (through symlinks
// too) to the folder itself or outside it. Throws ArgumentError.
std::filesystem::path resolveStorePath(const std::filesystem::path& folder,
                                       const std::string& name);

// The file's exact form: the object pretty-printed with a two-space indent.
std::string formatStoreFile(const Json& object);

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

  // Reads the file again; a missing, unreadable or non-object file gives an
  // empty store.
  void reload();

  // Writes the current content now, on the calling thread. Throws on failure.
  void saveNow();

 private:
  void readFile();

  const std::filesystem::path file_;
  const std::optional<Clock::duration> autoSave_;
  mutable std::mutex mutex_;
  Json data_ = Json::object();
  // The file exists but is not a JSON object: its bytes are kept aside as
  // "<name>.corrupt" before the first save replaces it.
  bool keepAsCorrupt_ = false;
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
