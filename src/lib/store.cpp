#include "lib/store.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "lib/platform_files.hpp"

namespace velmorane {

namespace fs = std::filesystem;

namespace {

// Names are the core's text, UTF-8 on every system (fs::path(std::string)
// would read them in the C runtime's code page on Windows).
fs::path pathFromUtf8(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

}  // namespace

fs::path resolveStorePath(const fs::path& folder, const std::string& name) {
  auto refuse = [&name]() {
    return ArgumentError("store path \"" + name +
                         "\" is not allowed: it must be a relative file name inside the data "
                         "folder");
  };
  if (name.empty() || name.find('\0') != std::string::npos) throw refuse();
  const fs::path relative = pathFromUtf8(name);
  if (relative.is_absolute() || relative.has_root_path()) throw refuse();
  for (const auto& part : relative) {
    if (part == "..") throw refuse();
  }
  const fs::path fileName = relative.filename();
  if (fileName.empty() || fileName == ".") throw refuse();
  const fs::path base = fs::weakly_canonical(folder);
  // The folder part follows symlinks and must stay inside; the file itself
  // is taken as it is.
  const fs::path parent = fs::weakly_canonical(base / relative.parent_path());
  const fs::path inside = parent.lexically_relative(base);
  if (inside.empty() || *inside.begin() == "..") throw refuse();
  return parent / fileName;
}

std::string formatStoreFile(const Json& object) {
  return object.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string keptCopyName(const std::string& fileName, const std::string& why,
                         std::chrono::sys_seconds when, int attempt) {
  using namespace std::chrono;
  // Whole seconds and days: any date a clock can give has a name, far past
  // 2262 and before 1970 alike.
  const auto day = floor<days>(when);
  const year_month_day date(day);
  const hh_mm_ss time(when - day);
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, "%04d%02u%02uT%02d%02d%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  std::string name = fileName + "." + why + "-" + stamp;
  if (attempt > 1) name += "-" + std::to_string(attempt);
  return name;
}

std::string damagedCopyName(const std::string& fileName, std::chrono::sys_seconds when,
                            int attempt) {
  return keptCopyName(fileName, "damaged", when, attempt);
}

std::chrono::sys_seconds wallClockSeconds() {
  // std::time counts seconds in 64 bits; system_clock counts nanoseconds and
  // ends in 2262.
  return std::chrono::sys_seconds(std::chrono::seconds(static_cast<long long>(std::time(nullptr))));
}

// --- Merging ----------------------------------------------------------------

namespace {

// Elements of an array merged one by one: every element an object with a
// string "id" of its own (a task list).
bool isIdList(const Json& value) {
  if (!value.is_array()) return false;
  std::set<std::string> ids;
  for (const Json& element : value) {
    if (!element.is_object()) return false;
    auto id = element.find("id");
    if (id == element.end() || !id->is_string() || !ids.insert(id->get<std::string>()).second)
      return false;
  }
  return true;
}

std::map<std::string, const Json*> byId(const Json& list) {
  std::map<std::string, const Json*> out;
  for (const Json& element : list) out.emplace(element["id"].get<std::string>(), &element);
  return out;
}

struct Conflict {};

// One value that may be absent: null pointer for absent.
std::optional<Json> mergeValue(const Json* base, const Json* ours, const Json* theirs, int depth);

Json mergeObjects(const Json& base, const Json& ours, const Json& theirs, int depth) {
  Json out = Json::object();
  auto at = [](const Json& object, const std::string& key) -> const Json* {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
  };
  std::set<std::string> keys;
  for (const auto& [key, value] : theirs.items()) keys.insert(key);
  for (const auto& [key, value] : ours.items()) keys.insert(key);
  for (const std::string& key : keys) {
    auto value = mergeValue(at(base, key), at(ours, key), at(theirs, key), depth + 1);
    if (value) out[key] = std::move(*value);
  }
  return out;
}

Json mergeIdLists(const Json& base, const Json& ours, const Json& theirs, int depth) {
  const auto baseIds = byId(base);
  const auto ourIds = byId(ours);
  const auto theirIds = byId(theirs);
  auto in = [](const std::map<std::string, const Json*>& ids, const std::string& id) {
    auto it = ids.find(id);
    return it == ids.end() ? nullptr : it->second;
  };
  Json out = Json::array();
  // Their order, then what only this copy added, in its order.
  for (const Json& element : theirs) {
    const std::string& id = element["id"].get_ref<const std::string&>();
    auto value = mergeValue(in(baseIds, id), in(ourIds, id), &element, depth + 1);
    if (value) out.push_back(std::move(*value));
  }
  for (const Json& element : ours) {
    const std::string& id = element["id"].get_ref<const std::string&>();
    if (theirIds.count(id) != 0) continue;
    auto value = mergeValue(in(baseIds, id), &element, nullptr, depth + 1);
    if (value) out.push_back(std::move(*value));
  }
  return out;
}

std::optional<Json> mergeValue(const Json* base, const Json* ours, const Json* theirs, int depth) {
  auto same = [](const Json* a, const Json* b) { return a == b || (a && b && *a == *b); };
  auto copy = [](const Json* v) { return v ? std::optional<Json>(*v) : std::nullopt; };
  if (same(ours, base)) return copy(theirs);
  if (same(theirs, base) || same(ours, theirs)) return copy(ours);
  // Both changed it, each its own way: only containers on both sides can
  // still be merged part by part (one both added counts as empty before).
  if (!ours || !theirs || depth > kMaxJsonDepth) throw Conflict{};
  if (!base) {
    if (ours->is_object() && theirs->is_object())
      return mergeObjects(Json::object(), *ours, *theirs, depth);
    if (isIdList(*ours) && isIdList(*theirs))
      return mergeIdLists(Json::array(), *ours, *theirs, depth);
    throw Conflict{};
  }
  if (base->is_object() && ours->is_object() && theirs->is_object())
    return mergeObjects(*base, *ours, *theirs, depth);
  if (isIdList(*base) && isIdList(*ours) && isIdList(*theirs))
    return mergeIdLists(*base, *ours, *theirs, depth);
  throw Conflict{};
}

}  // namespace

std::optional<Json> mergeStoreChanges(const Json& base, const Json& ours, const Json& theirs) {
  try {
    return mergeValue(&base, &ours, &theirs, 0);
  } catch (const Conflict&) {
    return std::nullopt;
  }
}

// --- JsonStore -------------------------------------------------------------

JsonStore::JsonStore(fs::path file, std::optional<Clock::duration> autoSave, FileReader reader)
    : file_(std::move(file)), autoSave_(autoSave), reader_(std::move(reader)) {
  if (!reader_) reader_ = [](const fs::path& path) { return readStoreFile(path); };
  readFile();
}

namespace {

// The system's words for an error, as the window shows them ("permission
// denied").
std::string lowerFirst(std::string text) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' &&
      (text.size() < 2 || !(text[1] >= 'A' && text[1] <= 'Z')))
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  return text;
}

std::string megabytes(std::uintmax_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

void JsonStore::readFile() {
  const std::string name = file_.filename().string();
  // Asked before the read: a change in between is seen as a change at the
  // next save, which then merges it.
  const std::optional<FileStamp> stamp = fileStamp(file_);
  StoreFileRead read = reader_(file_);
  Json data = Json::object();
  std::optional<std::string> aside;
  std::optional<std::string> notice;
  std::optional<std::string> blocked;
  switch (read.kind) {
    case StoreFileRead::Kind::missing:
      break;
    case StoreFileRead::Kind::notRegular:
      notice =
          name + " is not a regular file, so it was not read and changes cannot be saved to it.";
      break;
    case StoreFileRead::Kind::unreadable: {
      // Not read whole is not damaged: the file stays as it is, and nothing
      // is written over it until a start can read it.
      const std::string why = lowerFirst(read.error);
      notice = name + " could not be read (" + why +
               "), so it was left as it is and changes cannot be saved to it.";
      blocked = name + " could not be read (" + why +
                "); it is left as it is, so changes are not saved to it";
      break;
    }
    case StoreFileRead::Kind::tooLarge:
      aside = "too-large";
      break;
    case StoreFileRead::Kind::regular: {
      // Depth-limited and iterative: a hostile file cannot exhaust the stack.
      std::optional<Json> parsed = parseJsonWithinDepth(read.bytes);
      if (parsed && parsed->is_object()) {
        data = std::move(*parsed);
      } else {
        aside = "damaged";
      }
      break;
    }
  }
  std::lock_guard writing(writeMutex_);
  {
    std::lock_guard lock(mutex_);
    saved_ = data;
    data_ = std::move(data);
    ++changes_;
    pendingAside_ = aside;
    notice_ = std::move(notice);
    blocked_ = std::move(blocked);
    keptAs_.reset();
    stamp_ = stamp;
  }
  if (!aside) return;
  try {
    keepAside();
  } catch (const std::exception& e) {
    std::lock_guard lock(mutex_);
    notice_ = name + " could not be read and could not be kept aside (" + e.what() +
              "), so changes cannot be saved to it.";
  }
}

void JsonStore::keepAside() {
  // A hand-edited file with a typo, or one the disk damaged, must survive:
  // every kept file gets a name of its own, so no copy replaces another.
  const auto now = wallClockSeconds();
  const std::string name = file_.filename().string();
  std::string why;
  {
    std::lock_guard lock(mutex_);
    why = pendingAside_.value_or("damaged");
  }
  for (int attempt = 1; attempt <= 100; ++attempt) {
    const fs::path aside =
        file_.parent_path() / pathFromUtf8(keptCopyName(name, why, now, attempt));
    bool moved = false;
    try {
      moved = renameWithoutReplacing(file_, aside);
    } catch (const std::system_error& e) {
      if (e.code() != std::errc::no_such_file_or_directory) throw;
      // Gone meanwhile: nothing is left to keep.
      std::lock_guard lock(mutex_);
      pendingAside_.reset();
      return;
    }
    if (moved) {
      std::lock_guard lock(mutex_);
      pendingAside_.reset();
      stamp_.reset();
      keptAs_ = aside;
      if (why == "too-large") {
        notice_ = name + " is larger than " + megabytes(kStoreFileLimit) +
                  ", the most Velmorane reads, so it was not read and was kept as " +
                  aside.string() + ".";
      } else {
        notice_ = name + " could not be read, so it was kept as " + aside.string() + ".";
      }
      return;
    }
  }
  throw std::runtime_error("no free name to keep " + file_.string() + " aside");
}

std::optional<Json> JsonStore::get(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = data_.find(key);
  if (it == data_.end()) return std::nullopt;
  return *it;
}

bool JsonStore::has(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return data_.contains(key);
}

std::vector<std::string> JsonStore::keys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [key, value] : data_.items()) out.push_back(key);
  return out;
}

Json JsonStore::values() const {
  std::lock_guard lock(mutex_);
  Json out = Json::array();
  for (const auto& [key, value] : data_.items()) out.push_back(value);
  return out;
}

Json JsonStore::entries() const {
  std::lock_guard lock(mutex_);
  Json out = Json::array();
  for (const auto& [key, value] : data_.items()) out.push_back(Json::array({key, value}));
  return out;
}

std::size_t JsonStore::length() const {
  std::lock_guard lock(mutex_);
  return data_.size();
}

void JsonStore::set(const std::string& key, Json value) {
  std::lock_guard lock(mutex_);
  data_[key] = std::move(value);
  ++changes_;
}

bool JsonStore::erase(const std::string& key) {
  std::lock_guard lock(mutex_);
  ++changes_;
  return data_.erase(key) > 0;
}

void JsonStore::clear() {
  std::lock_guard lock(mutex_);
  data_ = Json::object();
  ++changes_;
}

void JsonStore::reset() { clear(); }

void JsonStore::reload() { readFile(); }

std::optional<std::string> JsonStore::takeNotice() {
  std::lock_guard lock(mutex_);
  std::optional<std::string> notice = std::move(notice_);
  notice_.reset();
  return notice;
}

bool JsonStore::saveNow(bool reported) {
  std::lock_guard writing(writeMutex_);
  Json snapshot;
  Json base;
  std::uint64_t snapshotChanges = 0;
  bool aside = false;
  std::optional<std::string> blocked;
  {
    std::lock_guard lock(mutex_);
    snapshot = data_;
    base = saved_;
    snapshotChanges = changes_;
    aside = pendingAside_.has_value();
    blocked = blocked_;
  }
  const Json ours = snapshot;
  bool merged = false;
  try {
    if (blocked) throw std::runtime_error(*blocked);
    if (aside) keepAside();
    merged = takeInOtherChanges(base, snapshot);
    std::string bytes = formatStoreFile(snapshot);
    // What the next start would refuse to read is never written.
    if (bytes.size() > kStoreFileLimit) {
      throw std::runtime_error("the change was not saved: " + file_.filename().string() +
                               " would be larger than " + megabytes(kStoreFileLimit) +
                               ", the most Velmorane reads");
    }
    writeFileAtomically(file_, bytes);
  } catch (const std::exception& e) {
    // Memory goes back to the file, so a retry starts from what is stored.
    std::lock_guard lock(mutex_);
    const bool laterChanges = changes_ != snapshotChanges;
    data_ = saved_;
    ++changes_;
    if (!reported || laterChanges) {
      droppedUnreported_ = e.what();
    } else {
      droppedUnreported_.reset();
    }
    throw;
  }
  const std::optional<FileStamp> written = fileStamp(file_);
  std::optional<std::string> dropped;
  {
    std::lock_guard lock(mutex_);
    stamp_ = written;
    if (merged) {
      // What the other copy wrote joins this one's memory, with any change
      // made here since the snapshot kept on top.
      if (changes_ == snapshotChanges) {
        data_ = snapshot;
      } else if (auto joined = mergeStoreChanges(ours, data_, snapshot)) {
        data_ = std::move(*joined);
      }
      ++changes_;
    }
    saved_ = std::move(snapshot);
    if (reported) dropped = std::exchange(droppedUnreported_, std::nullopt);
  }
  if (dropped) throw std::runtime_error("an earlier change could not be saved: " + *dropped);
  return merged;
}

bool JsonStore::takeInOtherChanges(const Json& base, Json& snapshot) {
  // Under writeMutex_. Another copy of the program (one started anyway
  // beside a hung one) may have written the file since this one read it;
  // writing over it would lose that copy's changes.
  std::optional<FileStamp> known;
  {
    std::lock_guard lock(mutex_);
    known = stamp_;
  }
  const std::optional<FileStamp> now = fileStamp(file_);
  if (now == known || !now) return false;
  const std::string name = file_.filename().string();
  const StoreFileRead read = reader_(file_);
  std::optional<Json> theirs;
  if (read.kind == StoreFileRead::Kind::regular) theirs = parseJsonWithinDepth(read.bytes);
  if (!theirs || !theirs->is_object()) {
    if (read.kind == StoreFileRead::Kind::missing) return false;
    if (read.kind == StoreFileRead::Kind::regular || read.kind == StoreFileRead::Kind::tooLarge) {
      // Damaged or too large since: kept aside as a read would, and this
      // copy's content takes its place.
      {
        std::lock_guard lock(mutex_);
        pendingAside_ = read.kind == StoreFileRead::Kind::tooLarge ? "too-large" : "damaged";
      }
      keepAside();
      return false;
    }
    throw std::runtime_error(name +
                             " was changed by another program and cannot be read now; it "
                             "is left as it is, so this change was not saved");
  }
  if (auto merged = mergeStoreChanges(base, snapshot, *theirs)) {
    snapshot = std::move(*merged);
    return true;
  }
  // Both changed the same thing: the file wins, and this copy reads it.
  {
    std::lock_guard lock(mutex_);
    saved_ = *theirs;
    stamp_ = now;
  }
  throw std::runtime_error(name +
                           " was changed by another copy of Velmorane meanwhile in the same "
                           "place, so this change was not saved; what the file holds now is shown");
}

// --- StoreRegistry ---------------------------------------------------------

StoreRegistry::StoreRegistry(fs::path folder, SaveObserver observer)
    : folder_(std::move(folder)), observer_(std::move(observer)) {
  worker_ = std::thread([this] { run(); });
}

StoreRegistry::~StoreRegistry() { shutdown(); }

std::size_t StoreRegistry::open(const std::string& name,
                                std::optional<JsonStore::Clock::duration> autoSave,
                                bool fixesDelay) {
  const fs::path file = resolveStorePath(folder_, name);
  auto joined = [&](std::size_t id) {
    // Under mutex_.
    auto provisional = std::find(provisionalDelay_.begin(), provisionalDelay_.end(), id);
    if (fixesDelay && provisional != provisionalDelay_.end()) {
      stores_[id]->adoptAutoSave(autoSave);
      provisionalDelay_.erase(provisional);
    }
    return id;
  };
  {
    std::lock_guard lock(mutex_);
    if (auto it = byFile_.find(file); it != byFile_.end()) return joined(it->second);
  }
  // Once a name is known, what a crashed writer of it left can go.
  removeLeftoverTemporaries(file);
  auto store = std::make_shared<JsonStore>(file, autoSave);
  std::lock_guard lock(mutex_);
  if (auto it = byFile_.find(file); it != byFile_.end()) return joined(it->second);
  stores_.push_back(std::move(store));
  byFile_.emplace(file, stores_.size() - 1);
  if (!fixesDelay) provisionalDelay_.push_back(stores_.size() - 1);
  return stores_.size() - 1;
}

std::shared_ptr<JsonStore> StoreRegistry::find(std::size_t id) const {
  std::lock_guard lock(mutex_);
  return id < stores_.size() ? stores_[id] : nullptr;
}

void StoreRegistry::changed(std::size_t id) {
  std::lock_guard lock(mutex_);
  if (id >= stores_.size() || stopping_) return;
  const auto delay = stores_[id]->autoSave();
  if (!delay) return;
  due_[id] = JsonStore::Clock::now() + *delay;
  wake_.notify_all();
}

void StoreRegistry::cancelPending(std::size_t id) {
  std::lock_guard lock(mutex_);
  due_.erase(id);
}

void StoreRegistry::saveSoon(std::size_t id, SaveDone done) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      jobs_.push_back(Job{id, std::move(done)});
      wake_.notify_all();
      return;
    }
  }
  if (done) done("the store facility has stopped", false);
}

void StoreRegistry::onWorker(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      tasks_.push_back(std::move(task));
      wake_.notify_all();
      return;
    }
  }
  task();
}

void StoreRegistry::shutdown() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
  }
  if (worker_.joinable()) worker_.join();
}

void StoreRegistry::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!tasks_.empty()) {
      auto task = std::move(tasks_.front());
      tasks_.erase(tasks_.begin());
      lock.unlock();
      try {
        task();
      } catch (const std::exception& e) {
        std::cerr << "velmorane: store task failed: " << e.what() << std::endl;
      }
      lock.lock();
      continue;
    }
    if (!jobs_.empty()) {
      Job job = std::move(jobs_.front());
      jobs_.erase(jobs_.begin());
      // This write holds every change so far; a pending auto-save would only
      // repeat it.
      due_.erase(job.id);
      lock.unlock();
      write(job.id, job.done);
      lock.lock();
      continue;
    }
    auto next = due_.begin();
    for (auto it = due_.begin(); it != due_.end(); ++it) {
      if (it->second < next->second) next = it;
    }
    if (next != due_.end() && (stopping_ || next->second <= JsonStore::Clock::now())) {
      const std::size_t id = next->first;
      due_.erase(next);
      lock.unlock();
      write(id, {});
      lock.lock();
      continue;
    }
    if (stopping_) return;
    if (next != due_.end()) {
      // A copy: the entry may go while the lock is released.
      const auto until = next->second;
      wake_.wait_until(lock, until);
    } else {
      wake_.wait(lock);
    }
  }
}

void StoreRegistry::write(std::size_t id, const SaveDone& done) {
  std::shared_ptr<JsonStore> store = find(id);
  std::string error;
  bool merged = false;
  if (!store) {
    error = "unknown store";
  } else {
    try {
      merged = store->saveNow(static_cast<bool>(done));
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  std::vector<Job> failed;
  if (!error.empty()) {
    // The failed write took the store back to its file: saves asked for
    // meanwhile would store that and call it success, while their changes
    // are gone.
    std::lock_guard lock(mutex_);
    for (auto it = jobs_.begin(); it != jobs_.end();) {
      if (it->id == id) {
        failed.push_back(std::move(*it));
        it = jobs_.erase(it);
      } else {
        ++it;
      }
    }
  }
  try {
    if (observer_ && store) observer_(store->file(), error);
    if (done) {
      done(error, merged);
    } else if (!error.empty()) {
      std::cerr << "velmorane: could not save " << (store ? store->file().string() : "a store")
                << ": " << error << std::endl;
    }
    for (const Job& job : failed) {
      if (job.done) job.done(error, false);
    }
  } catch (const std::exception& e) {
    std::cerr << "velmorane: store save report failed: " << e.what() << std::endl;
  }
}

// --- Operations ------------------------------------------------------------

namespace {

constexpr auto kDefaultAutoSave = std::chrono::milliseconds(100);
constexpr double kLongestAutoSaveMs = 24.0 * 60 * 60 * 1000;

std::size_t requireStoreId(const Json& args, const std::string& op) {
  if (args.is_object()) {
    auto it = args.find("rid");
    if (it != args.end() && it->is_number_unsigned()) return it->get<std::size_t>();
  }
  throw ArgumentError("invalid args `rid` for command `" + op + "`: expected a store id");
}

std::optional<JsonStore::Clock::duration> readAutoSave(const Json& args) {
  auto it = args.find("autoSave");
  if (it == args.end() || it->is_null()) return kDefaultAutoSave;
  if (it->is_number()) {
    const double ms = it->get<double>();
    if (std::isfinite(ms) && ms >= 0 && ms <= kLongestAutoSaveMs) {
      return std::chrono::milliseconds(static_cast<long long>(ms));
    }
  }
  throw ArgumentError(
      "invalid args `autoSave` for command `store.load`: expected a delay in milliseconds");
}

}  // namespace

void addStoreOps(Dispatcher& dispatcher, StoreRegistry& registry, PostToMain post) {
  // Looks up the store named by `rid`, then runs the operation on it.
  auto on = [&dispatcher, &registry](const std::string& op, auto body) {
    dispatcher.add(
        op, [&registry, op, body](const CallContext&, const Json& args, const Reply& reply) {
          const std::size_t id = requireStoreId(args, op);
          std::shared_ptr<JsonStore> store = registry.find(id);
          if (!store)
            throw ArgumentError("invalid args `rid` for command `" + op + "`: no such store");
          body(id, *store, args, reply);
        });
  };

  dispatcher.add("store.load",
                 [&registry, post](const CallContext&, const Json& args, const Reply& reply) {
                   const std::string path = requireString(args, "path", "store.load");
                   const auto autoSave = readAutoSave(args);
                   // Refused names are refused at once; the file is read on the worker, so
                   // a large one never holds up the windows.
                   resolveStorePath(registry.folder(), path);
                   registry.onWorker([&registry, post, reply, path, autoSave] {
                     Json answer;
                     std::string error;
                     try {
                       answer = registry.open(path, autoSave);
                     } catch (const std::exception& e) {
                       error = e.what();
                     }
                     post([reply, answer, error] {
                       if (error.empty()) {
                         reply.value(answer);
                       } else {
                         reply.error(error);
                       }
                     });
                   });
                 });

  on("store.get", [](std::size_t, JsonStore& store, const Json& args, const Reply& reply) {
    auto value = store.get(requireString(args, "key", "store.get"));
    reply.value(value ? Json::array({*value, true}) : Json::array({nullptr, false}));
  });
  on("store.set",
     [&registry](std::size_t id, JsonStore& store, const Json& args, const Reply& reply) {
       const std::string key = requireString(args, "key", "store.set");
       auto value = args.find("value");
       if (value == args.end()) {
         throw ArgumentError("invalid args `value` for command `store.set`: expected a value");
       }
       store.set(key, *value);
       registry.changed(id);
       reply.value(nullptr);
     });
  on("store.has", [](std::size_t, JsonStore& store, const Json& args, const Reply& reply) {
    reply.value(store.has(requireString(args, "key", "store.has")));
  });
  on("store.delete",
     [&registry](std::size_t id, JsonStore& store, const Json& args, const Reply& reply) {
       const bool removed = store.erase(requireString(args, "key", "store.delete"));
       if (removed) registry.changed(id);
       reply.value(removed);
     });
  on("store.clear", [&registry](std::size_t id, JsonStore& store, const Json&, const Reply& reply) {
    store.clear();
    registry.changed(id);
    reply.value(nullptr);
  });
  on("store.reset", [&registry](std::size_t id, JsonStore& store, const Json&, const Reply& reply) {
    store.reset();
    registry.changed(id);
    reply.value(nullptr);
  });
  on("store.keys", [](std::size_t, JsonStore& store, const Json&, const Reply& reply) {
    reply.value(store.keys());
  });
  on("store.values", [](std::size_t, JsonStore& store, const Json&, const Reply& reply) {
    reply.value(store.values());
  });
  on("store.entries", [](std::size_t, JsonStore& store, const Json&, const Reply& reply) {
    reply.value(store.entries());
  });
  on("store.length", [](std::size_t, JsonStore& store, const Json&, const Reply& reply) {
    reply.value(store.length());
  });
  on("store.notice", [](std::size_t, JsonStore& store, const Json&, const Reply& reply) {
    auto notice = store.takeNotice();
    reply.value(notice ? Json(*notice) : Json(nullptr));
  });
  on("store.reload",
     [&registry, post](std::size_t id, JsonStore&, const Json&, const Reply& reply) {
       // Read on the worker, as at load.
       registry.onWorker([&registry, post, reply, id, store = registry.find(id)] {
         store->reload();
         registry.cancelPending(id);
         post([reply] { reply.value(nullptr); });
       });
     });
  on("store.save", [&registry, post](std::size_t id, JsonStore&, const Json&, const Reply& reply) {
    registry.saveSoon(id, [post, reply](const std::string& error, bool merged) {
      post([reply, error, merged] {
        if (error.empty()) {
          // A page that shows the store's content reads it again after a
          // merge: it now holds another copy's changes too.
          reply.value(merged ? Json{{"merged", true}} : Json(nullptr));
        } else {
          reply.error("could not save the store: " + error);
        }
      });
    });
  });
}

}  // namespace velmorane
