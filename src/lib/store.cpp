#include "lib/store.hpp"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>

#include "lib/store_file.hpp"

namespace velmorane {

namespace fs = std::filesystem;

fs::path resolveStorePath(const fs::path& folder, const std::string& name) {
  auto refuse = [&name]() {
    return ArgumentError("store path \"" + name +
                         "\" is not allowed: it must be a relative file name inside the data "
                         "folder");
  };
  if (name.empty() || name.find('\0') != std::string::npos) throw refuse();
  const fs::path relative(name);
  if (relative.is_absolute() || relative.has_root_path()) throw refuse();
  for (const auto& part : relative) {
    if (part == "..") throw refuse();
  }
  const fs::path base = fs::weakly_canonical(folder);
  const fs::path resolved = fs::weakly_canonical(base / relative);
  // Strictly below the folder, after symlinks are followed.
  const fs::path inside = resolved.lexically_relative(base);
  if (inside.empty() || inside == "." || *inside.begin() == "..") throw refuse();
  return resolved;
}

std::string formatStoreFile(const Json& object) {
  return object.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// --- JsonStore -------------------------------------------------------------

JsonStore::JsonStore(fs::path file, std::optional<Clock::duration> autoSave)
    : file_(std::move(file)), autoSave_(autoSave) {
  readFile();
}

void JsonStore::readFile() {
  Json data = Json::object();
  bool corrupt = false;
  std::error_code ec;
  const auto status = fs::symlink_status(file_, ec);
  if (!ec && status.type() != fs::file_type::not_found) {
    std::ifstream in(file_, std::ios::binary);
    std::string bytes;
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    Json parsed = in ? Json::parse(bytes, nullptr, false) : Json(Json::value_t::discarded);
    if (!parsed.is_discarded() && parsed.is_object()) {
      data = std::move(parsed);
    } else {
      corrupt = true;
    }
  }
  std::lock_guard lock(mutex_);
  data_ = std::move(data);
  keepAsCorrupt_ = corrupt;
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
}

bool JsonStore::erase(const std::string& key) {
  std::lock_guard lock(mutex_);
  return data_.erase(key) > 0;
}

void JsonStore::clear() {
  std::lock_guard lock(mutex_);
  data_ = Json::object();
}

void JsonStore::reset() { clear(); }

void JsonStore::reload() { readFile(); }

void JsonStore::saveNow() {
  std::lock_guard writing(writeMutex_);
  Json snapshot;
  bool keep = false;
  {
    std::lock_guard lock(mutex_);
    snapshot = data_;
    keep = keepAsCorrupt_;
  }
  const std::string bytes = formatStoreFile(snapshot);
  if (keep) {
    // A hand-edited file with a typo must not vanish under the first save.
    fs::path aside = file_;
    aside += ".corrupt";
    std::error_code ec;
    fs::rename(file_, aside, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
      throw std::system_error(ec, "cannot keep the unreadable " + file_.string() + " aside");
    }
  }
  writeFileAtomically(file_, bytes);
  if (keep) {
    std::lock_guard lock(mutex_);
    keepAsCorrupt_ = false;
  }
}

// --- StoreRegistry ---------------------------------------------------------

StoreRegistry::StoreRegistry(fs::path folder, SaveObserver observer)
    : folder_(std::move(folder)), observer_(std::move(observer)) {
  worker_ = std::thread([this] { run(); });
}

StoreRegistry::~StoreRegistry() { shutdown(); }

std::size_t StoreRegistry::open(const std::string& name,
                                std::optional<JsonStore::Clock::duration> autoSave) {
  const fs::path file = resolveStorePath(folder_, name);
  {
    std::lock_guard lock(mutex_);
    if (auto it = byFile_.find(file); it != byFile_.end()) return it->second;
  }
  auto store = std::make_shared<JsonStore>(file, autoSave);
  std::lock_guard lock(mutex_);
  if (auto it = byFile_.find(file); it != byFile_.end()) return it->second;
  stores_.push_back(std::move(store));
  byFile_.emplace(file, stores_.size() - 1);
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
  if (done) done("the store facility has stopped");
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
  if (!store) {
    error = "unknown store";
  } else {
    try {
      store->saveNow();
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  try {
    if (observer_ && store) observer_(store->file(), error);
    if (done) {
      done(error);
    } else if (!error.empty()) {
      std::cerr << "velmorane: could not save " << (store ? store->file().string() : "a store")
                << ": " << error << std::endl;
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
                 [&registry](const CallContext&, const Json& args, const Reply& reply) {
                   const std::string path = requireString(args, "path", "store.load");
                   const auto autoSave = readAutoSave(args);
                   reply.value(registry.open(path, autoSave));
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
  on("store.reload",
     [&registry](std::size_t id, JsonStore& store, const Json&, const Reply& reply) {
       store.reload();
       registry.cancelPending(id);
       reply.value(nullptr);
     });
  on("store.save", [&registry, post](std::size_t id, JsonStore&, const Json&, const Reply& reply) {
    registry.saveSoon(id, [post, reply](const std::string& error) {
      post([reply, error] {
        if (error.empty()) {
          reply.value(nullptr);
        } else {
          reply.error("could not save the store: " + error);
        }
      });
    });
  });
}

}  // namespace velmorane
