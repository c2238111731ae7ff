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
#include "lib/platform_files.hpp"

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
std::string damagedCopyName(const std::string& fileName, std::chrono::sys_seconds when,
                            int attempt);
// The same for any reason a file is kept aside ("damaged", "too-large").
std::string keptCopyName(const std::string& fileName, const std::string& why,
                         std::chrono::sys_seconds when, int attempt);

// A three-way merge of one store's content: `base` as this copy last read or
// wrote it, `ours` its memory, `theirs` what another copy has written since.
// Keys, and elements of lists of objects with an "id" each, that only one
// side changed take that side's value; nullopt when both changed one value
// each their own way.
std::optional<Json> mergeStoreChanges(const Json& base, const Json& ours, const Json& theirs);

// One store. The data is guarded by the store's own mutex, so the main
// thread may change it while the worker saves a snapshot.
class JsonStore {
 public:
  using Clock = std::chrono::steady_clock;
  // How the file is read: readStoreFile, or a stand-in that fails on purpose.
  using FileReader = std::function<StoreFileRead(const std::filesystem::path&)>;

  JsonStore(std::filesystem::path file, std::optional<Clock::duration> autoSave,
            FileReader reader = {});
  JsonStore(const JsonStore&) = delete;
  JsonStore& operator=(const JsonStore&) = delete;

  const std::filesystem::path& file() const { return file_; }
  std::optional<Clock::duration> autoSave() const {
    std::lock_guard lock(mutex_);
    return autoSave_;
  }
  // A store the host opened before any page: the first page's delay counts.
  void adoptAutoSave(std::optional<Clock::duration> autoSave) {
    std::lock_guard lock(mutex_);
    autoSave_ = autoSave;
  }
  // Where the file was kept aside when this store read it (damaged or too
  // large), whether or not a window has been told yet.
  std::optional<std::filesystem::path> keptAs() const {
    std::lock_guard lock(mutex_);
    return keptAs_;
  }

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
  // gives an empty store; a damaged one (read whole, not a JSON object) or
  // one past kStoreFileLimit is first kept aside under a name of its own
  // (keptCopyName). One that cannot be read stays where it is and refuses
  // saves until a read succeeds.
  void reload();

  // What the user is to be told about the file, once: where a damaged file
  // was kept, or that the file cannot be used. Empty after the first call.
  std::optional<std::string> takeNotice();

  // Writes the current content now, on the calling thread. When the file
  // changed since this store read or wrote it (another copy of the program
  // wrote it), the changes are merged first; true when that happened, and
  // memory then holds both. A content the reader would refuse (past
  // kStoreFileLimit) is never written. On failure the memory goes back to
  // what the file holds and the error is thrown; a conflicting change of
  // the other copy is read in first. `reported`: the caller tells a page
  // the outcome. A change dropped by a failed write nobody was told of
  // fails the next reported save.
  bool saveNow(bool reported = true);

 private:
  void readFile();
  // Merges what another writer put in the file since it was last seen into
  // `snapshot`; true when there was anything to take in. Throws on conflict.
  bool takeInOtherChanges(const Json& base, Json& snapshot);
  // Moves a damaged file out of the way; throws when it cannot.
  void keepAside();

  const std::filesystem::path file_;
  std::optional<Clock::duration> autoSave_;  // guarded by mutex_
  std::optional<std::filesystem::path> keptAs_;
  mutable std::mutex mutex_;
  Json data_ = Json::object();
  // What the file holds as far as this store knows.
  Json saved_ = Json::object();
  std::uint64_t changes_ = 0;
  // The file as this store last read or wrote it; nullopt for none.
  std::optional<FileStamp> stamp_;
  // The file is to be kept aside for this reason and is still in place:
  // keep it aside before a save.
  std::optional<std::string> pendingAside_;
  // Why saves are refused: the file could not be read.
  std::optional<std::string> blocked_;
  FileReader reader_;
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
  // `merged`: the write took in what another copy had written meanwhile.
  using SaveDone = std::function<void(const std::string& error, bool merged)>;

  // `folder` is the per-user data folder; it is created by the first save.
  // Temporary files a crashed writer of a store left are removed when the
  // store is first opened.
  explicit StoreRegistry(std::filesystem::path folder, SaveObserver observer = {});
  ~StoreRegistry();
  StoreRegistry(const StoreRegistry&) = delete;
  StoreRegistry& operator=(const StoreRegistry&) = delete;

  const std::filesystem::path& folder() const { return folder_; }

  // Opens (or joins) the store of `name`; the first opening fixes the delay
  // (none: no automatic saves). Returns the store's id. Throws ArgumentError.
  // `fixesDelay` false (the host's own look at a file): a page's later
  // opening fixes the delay instead.
  std::size_t open(const std::string& name, std::optional<JsonStore::Clock::duration> autoSave,
                   bool fixesDelay = true);
  // The store with this id, or null.
  std::shared_ptr<JsonStore> find(std::size_t id) const;

  // After a change: restarts the store's auto-save delay.
  void changed(std::size_t id);
  // After a reload: the file already holds the content, drop a pending save.
  void cancelPending(std::size_t id);
  // Writes the store on the worker as soon as possible; `done` runs there.
  void saveSoon(std::size_t id, SaveDone done);

  // Runs `task` on the worker, before any save queued after it (at once on
  // the calling thread once stopped).
  void onWorker(std::function<void()> task);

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
  std::vector<std::size_t> provisionalDelay_;
  std::map<std::size_t, JsonStore::Clock::time_point> due_;
  std::vector<Job> jobs_;
  std::vector<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::thread worker_;
};

// Registers the store.* operations. Replies to saves come back through
// `post`, on the main thread.
void addStoreOps(Dispatcher& dispatcher, StoreRegistry& registry, PostToMain post);

}  // namespace velmorane
