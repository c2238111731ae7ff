#include "platform/linux/clock_watch.hpp"

#include <gio/gio.h>
#include <glib-unix.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "platform/linux/glib_ptr.hpp"

namespace velmorane::gtk {

namespace {

// One burst (the sleep signal and the clock step of one resume, the unlink
// and create of one zone switch) becomes one call.
constexpr guint kSettleMs = 100;
constexpr time_t kFarAheadSeconds = time_t{10} * 366 * 24 * 3600;
constexpr const char* kZoneFile = "/etc/localtime";

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// A main-loop source id, removed when the owner goes.
class SourceId {
 public:
  SourceId() = default;
  ~SourceId() { reset(); }
  SourceId(const SourceId&) = delete;
  SourceId& operator=(const SourceId&) = delete;
  void reset(guint id = 0) {
    if (id_ != 0) g_source_remove(id_);
    id_ = id;
  }
  // The source ended itself (returned G_SOURCE_REMOVE): forget it unremoved.
  void release() { id_ = 0; }
  bool active() const { return id_ != 0; }

 private:
  guint id_ = 0;
};

template <typename F>
void guarded(F&& f, const char* what) {
  try {
    f();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmorane: %s failed: %s\n", what, e.what());
  } catch (...) {
    std::fprintf(stderr, "velmorane: %s failed\n", what);
  }
}

}  // namespace

struct ClockWatch::Impl {
  explicit Impl(std::function<void()> changedAction);
  ~Impl();

  void notice();
  void watchClockStep();
  bool armClockStep();
  void watchZone();
  void watchSleep();

  static gboolean onSettled(gpointer self);
  static gboolean onClockStep(gint fd, GIOCondition, gpointer self);
  static void onZoneFolderChanged(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event,
                                  gpointer self);
  static void onSystemBus(GObject*, GAsyncResult* result, gpointer self);
  static void onPrepareForSleep(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                const gchar*, GVariant* parameters, gpointer self);

  std::function<void()> changed;
  SourceId settle;

  UniqueFd clockFd{timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC)};
  SourceId clockSource;

  GObjectPtr<GFileMonitor> zoneMonitor;

  GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
  GObjectPtr<GDBusConnection> systemBus;
  guint sleepSubscription = 0;
};

ClockWatch::Impl::Impl(std::function<void()> changedAction) : changed(std::move(changedAction)) {
  watchClockStep();
  watchZone();
  watchSleep();
}

ClockWatch::Impl::~Impl() {
  g_cancellable_cancel(cancellable.get());
  if (sleepSubscription != 0)
    g_dbus_connection_signal_unsubscribe(systemBus.get(), sleepSubscription);
  if (zoneMonitor) {
    g_signal_handlers_disconnect_by_data(zoneMonitor.get(), this);
    g_file_monitor_cancel(zoneMonitor.get());
  }
}

void ClockWatch::Impl::notice() {
  if (settle.active()) return;
  settle.reset(g_timeout_add(kSettleMs, &Impl::onSettled, this));
}

gboolean ClockWatch::Impl::onSettled(gpointer self) {
  auto* impl = static_cast<Impl*>(self);
  impl->settle.release();
  guarded(impl->changed, "telling the pages of a clock change");
  return G_SOURCE_REMOVE;
}

// A real-time timer set far ahead never fires; the kernel cancels it when the
// clock is set (by hand, by NTP stepping it, or on resume), which is what we
// wait for. It must be set again after each cancel.
void ClockWatch::Impl::watchClockStep() {
  if (clockFd.get() < 0 || !armClockStep()) return;
  clockSource.reset(g_unix_fd_add(clockFd.get(), G_IO_IN, &Impl::onClockStep, this));
}

bool ClockWatch::Impl::armClockStep() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  itimerspec far{};
  far.it_value.tv_sec = now.tv_sec + kFarAheadSeconds;
  return timerfd_settime(clockFd.get(), TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far,
                         nullptr) == 0;
}

gboolean ClockWatch::Impl::onClockStep(gint fd, GIOCondition, gpointer self) {
  auto* impl = static_cast<Impl*>(self);
  std::uint64_t expirations = 0;
  ssize_t got = ::read(fd, &expirations, sizeof expirations);
  if (got < 0 && errno == EAGAIN) return G_SOURCE_CONTINUE;
  if (got < 0 && errno == ECANCELED) impl->notice();
  // Cancelled or (years on) expired: either way it is set again.
  if (impl->armClockStep()) return G_SOURCE_CONTINUE;
  impl->clockSource.release();
  return G_SOURCE_REMOVE;
}

// /etc/localtime is usually a symbolic link that tools replace (a new link
// renamed over the old one), so the folder is watched for that name.
void ClockWatch::Impl::watchZone() {
  auto zone = adopt(g_file_new_for_path(kZoneFile));
  auto folder = adopt(g_file_get_parent(zone.get()));
  GError* error = nullptr;
  zoneMonitor =
      adopt(g_file_monitor_directory(folder.get(), G_FILE_MONITOR_WATCH_MOVES, nullptr, &error));
  GErrorPtr monitorError(error);
  if (!zoneMonitor) return;
  g_signal_connect(zoneMonitor.get(), "changed", G_CALLBACK(&Impl::onZoneFolderChanged), this);
}

void ClockWatch::Impl::onZoneFolderChanged(GFileMonitor*, GFile* file, GFile* other,
                                           GFileMonitorEvent event, gpointer self) {
  if (event == G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED) return;
  auto named = [](GFile* f) {
    if (f == nullptr) return false;
    GCharPtr name(g_file_get_basename(f));
    return name && std::string_view(name.get()) == "localtime";
  };
  if (named(file) || named(other)) static_cast<Impl*>(self)->notice();
}

// The bus named by DBUS_SYSTEM_BUS_ADDRESS when set, else the system's.
void ClockWatch::Impl::watchSleep() {
  g_bus_get(G_BUS_TYPE_SYSTEM, cancellable.get(), &Impl::onSystemBus, this);
}

void ClockWatch::Impl::onSystemBus(GObject*, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  auto bus = adopt(g_bus_get_finish(result, &error));
  GErrorPtr busError(error);
  // Cancelled: the watch is gone, and `self` with it.
  if (busError && g_error_matches(busError.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  if (!bus) return;  // no system bus: resume is still seen as a clock step
  auto* impl = static_cast<Impl*>(self);
  // The shared connection would otherwise end the program if the bus went away.
  g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
  impl->systemBus = std::move(bus);
  impl->sleepSubscription = g_dbus_connection_signal_subscribe(
      impl->systemBus.get(), "org.freedesktop.login1", "org.freedesktop.login1.Manager",
      "PrepareForSleep", "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      &Impl::onPrepareForSleep, impl, nullptr);
}

void ClockWatch::Impl::onPrepareForSleep(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                         const gchar*, GVariant* parameters, gpointer self) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean goingToSleep = TRUE;
  g_variant_get(parameters, "(b)", &goingToSleep);
  if (!goingToSleep) static_cast<Impl*>(self)->notice();
}

ClockWatch::ClockWatch(std::function<void()> changed)
    : impl_(std::make_unique<Impl>(std::move(changed))) {}

ClockWatch::~ClockWatch() = default;

}  // namespace velmorane::gtk
