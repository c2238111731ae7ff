#include "platform/linux/tray.hpp"

#include <gtk/gtk.h>
#include <libdbusmenu-glib/client.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>

#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/glib_ptr.hpp"

namespace velmorane {

namespace {

constexpr int kIconSize = 32;
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
// An XEmbed tray docks a new icon within moments; one that has not docked by
// then has no tray to go to.
constexpr guint kEmbedGraceSeconds = 2;

constexpr const char* kItemXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

using gtk::GBytesPtr;
using gtk::GErrorPtr;
using gtk::GObjectPtr;
using NodeInfoPtr = std::unique_ptr<GDBusNodeInfo, gtk::Releaser<g_dbus_node_info_unref>>;

struct GtkWidgetDestroy {
  void operator()(GtkWidget* widget) const {
    gtk_widget_destroy(widget);
    g_object_unref(widget);
  }
};

// The protocol's ARGB32 in network byte order: A, R, G, B for each pixel.
std::vector<std::uint8_t> argbFromRgba(std::span<const std::uint8_t> rgba) {
  std::vector<std::uint8_t> argb(rgba.size());
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    argb[i] = rgba[i + 3];
    argb[i + 1] = rgba[i];
    argb[i + 2] = rgba[i + 1];
    argb[i + 3] = rgba[i + 2];
  }
  return argb;
}

// GLib callbacks must not let an exception through.
void runGuarded(const std::function<void()>& action, const char* what) {
  try {
    if (action) action();
  } catch (const std::exception& e) {
    std::cerr << "velmorane: tray " << what << " failed: " << e.what() << std::endl;
  } catch (...) {
    std::cerr << "velmorane: tray " << what << " failed" << std::endl;
  }
}

}  // namespace

struct Tray::Impl {
  explicit Impl(const TraySpec& spec);
  ~Impl();

  void buildMenus();
  void exportItem();
  void tryRegister();
  void useFallback();
  void createStatusIcon();
  void hideFallback();

  GVariant* property(const gchar* name) const;

  static void onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                           const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                           gpointer self);
  static GVariant* onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* name, GError**, gpointer self);
  static void onNameAcquired(GDBusConnection*, const gchar*, gpointer self);
  static void onNameLost(GDBusConnection*, const gchar*, gpointer self);
  static void onWatcherAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);
  static void onWatcherVanished(GDBusConnection*, const gchar*, gpointer self);
  static void onRegistered(GObject* source, GAsyncResult* result, gpointer self);
  static gboolean onEmbedCheck(gpointer self);

  TraySpec spec;
  std::function<void()> show;  // the primary click
  // One action per menu line, fixed in size before any address is taken.
  std::vector<std::function<void()>> actions;
  std::vector<std::uint8_t> rgba;
  std::vector<std::uint8_t> argb;
  std::string busName;

  GObjectPtr<DbusmenuMenuitem> menuRoot;
  GObjectPtr<DbusmenuServer> menuServer;
  std::unique_ptr<GtkWidget, GtkWidgetDestroy> popupMenu;
  GObjectPtr<GtkStatusIcon> statusIcon;

  GObjectPtr<GDBusConnection> bus;
  GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
  NodeInfoPtr nodeInfo;
  guint registrationId = 0;
  guint ownerId = 0;
  guint watchId = 0;
  guint embedCheck = 0;
  bool nameAcquired = false;
  bool watcherPresent = false;
  bool registered = false;
  bool reportedMissing = false;
};

Tray::Impl::Impl(const TraySpec& traySpec)
    : spec(traySpec),
      show(spec.onPrimaryClick),
      rgba(spec.iconRgba.begin(), spec.iconRgba.end()),
      argb(argbFromRgba(spec.iconRgba)),
      busName("org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1") {
  if (rgba.size() != static_cast<std::size_t>(kIconSize * kIconSize * 4)) {
    throw std::runtime_error("the tray icon image must be 32 x 32 RGBA (4096 bytes)");
  }
  GError* error = nullptr;
  bus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  GErrorPtr busError(error);
  buildMenus();
  if (bus) {
    exportItem();
  } else {
    useFallback();
  }
}

Tray::Impl::~Impl() {
  g_cancellable_cancel(cancellable.get());
  if (embedCheck != 0) g_source_remove(embedCheck);
  if (watchId != 0) g_bus_unwatch_name(watchId);
  if (ownerId != 0) g_bus_unown_name(ownerId);
  if (registrationId != 0) g_dbus_connection_unregister_object(bus.get(), registrationId);
  // The server unexports the menu when it goes.
  menuServer.reset();
  menuRoot.reset();
  hideFallback();
  if (statusIcon) g_signal_handlers_disconnect_by_data(statusIcon.get(), this);
  if (bus) g_dbus_connection_flush_sync(bus.get(), nullptr, nullptr);
}

void Tray::Impl::buildMenus() {
  struct Entry {
    const char* label;  // null for a separator
    std::function<void()>* action;
  };
  actions.assign(spec.menu.size(), {});
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < spec.menu.size(); ++i) {
    const TrayMenuItem& item = spec.menu[i];
    if (item.id.empty()) {
      entries.push_back({nullptr, nullptr});
      continue;
    }
    actions[i] = [this, id = item.id] {
      if (spec.onMenuItem) spec.onMenuItem(id);
    };
    entries.push_back({item.text.c_str(), &actions[i]});
  }

  // Exported over D-Bus for StatusNotifier hosts.
  if (bus) {
    menuRoot.reset(dbusmenu_menuitem_new());
    if (!menuRoot) throw std::runtime_error("cannot create the tray menu");
    for (const Entry& entry : entries) {
      GObjectPtr<DbusmenuMenuitem> item(dbusmenu_menuitem_new());
      if (!item) throw std::runtime_error("cannot create the tray menu");
      if (entry.label == nullptr) {
        dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_TYPE,
                                       DBUSMENU_CLIENT_TYPES_SEPARATOR);
      } else {
        dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_LABEL, entry.label);
        g_signal_connect(item.get(), DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                         G_CALLBACK(+[](DbusmenuMenuitem*, guint, gpointer action) {
                           runGuarded(*static_cast<std::function<void()>*>(action), "menu");
                         }),
                         entry.action);
      }
      dbusmenu_menuitem_child_append(menuRoot.get(), item.get());
    }
    menuServer.reset(dbusmenu_server_new(kMenuPath));
    if (!menuServer) throw std::runtime_error("cannot export the tray menu");
    dbusmenu_server_set_root(menuServer.get(), menuRoot.get());
  }

  // Popped up by the XEmbed status icon.
  GtkWidget* menu = gtk_menu_new();
  if (menu == nullptr) throw std::runtime_error("cannot create the tray menu");
  popupMenu.reset(GTK_WIDGET(g_object_ref_sink(menu)));
  for (const Entry& entry : entries) {
    GtkWidget* item = entry.label == nullptr ? gtk_separator_menu_item_new()
                                             : gtk_menu_item_new_with_label(entry.label);
    if (entry.label != nullptr) {
      g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer action) {
                         runGuarded(*static_cast<std::function<void()>*>(action), "menu");
                       }),
                       entry.action);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  gtk_widget_show_all(menu);
}

void Tray::Impl::exportItem() {
  GError* error = nullptr;
  nodeInfo.reset(g_dbus_node_info_new_for_xml(kItemXml, &error));
  GErrorPtr xmlError(error);
  if (!nodeInfo) throw std::runtime_error("bad tray interface description");

  static const GDBusInterfaceVTable vtable = {
      &Impl::onMethodCall, &Impl::onGetProperty, nullptr, {}};
  registrationId = g_dbus_connection_register_object(bus.get(), kItemPath, nodeInfo->interfaces[0],
                                                     &vtable, this, nullptr, &error);
  GErrorPtr registerError(error);
  if (registrationId == 0) {
    std::cerr << "velmorane: cannot export the tray icon: " << registerError->message << std::endl;
    useFallback();
    return;
  }
  ownerId =
      g_bus_own_name_on_connection(bus.get(), busName.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                   &Impl::onNameAcquired, &Impl::onNameLost, this, nullptr);
  watchId = g_bus_watch_name_on_connection(bus.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                           &Impl::onWatcherAppeared, &Impl::onWatcherVanished, this,
                                           nullptr);
}

void Tray::Impl::tryRegister() {
  if (!nameAcquired || !watcherPresent || registered) return;
  g_dbus_connection_call(bus.get(), kWatcherName, "/StatusNotifierWatcher", kWatcherName,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", busName.c_str()),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancellable.get(),
                         &Impl::onRegistered, this);
}

void Tray::Impl::onRegistered(GObject* source, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  std::unique_ptr<GVariant, gtk::Releaser<g_variant_unref>> reply(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error));
  GErrorPtr callError(error);
  // Cancelled: the tray is gone, and `self` with it.
  if (callError && g_error_matches(callError.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  auto* impl = static_cast<Impl*>(self);
  if (callError) {
    std::cerr << "velmorane: the StatusNotifierWatcher refused the tray icon: "
              << callError->message << std::endl;
    impl->useFallback();
    return;
  }
  impl->registered = true;
  impl->hideFallback();
}

void Tray::Impl::useFallback() {
  if (statusIcon) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_status_icon_set_visible(statusIcon.get(), TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
  } else {
    createStatusIcon();
  }
  // Whether an XEmbed tray took the icon shows only once it docks (or not).
  if (!reportedMissing && embedCheck == 0) {
    embedCheck = g_timeout_add_seconds(kEmbedGraceSeconds, &Impl::onEmbedCheck, this);
  }
}

gboolean Tray::Impl::onEmbedCheck(gpointer self) {
  auto* impl = static_cast<Impl*>(self);
  impl->embedCheck = 0;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  const bool embedded = impl->statusIcon && gtk_status_icon_is_embedded(impl->statusIcon.get());
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (!impl->registered && !embedded && !impl->reportedMissing) {
    std::cerr << "velmorane: no notification area found (no StatusNotifierWatcher and no "
                 "XEmbed tray); running without a tray icon"
              << std::endl;
    impl->reportedMissing = true;
  }
  return G_SOURCE_REMOVE;
}

void Tray::Impl::createStatusIcon() {
  // The pixbuf holds its own copy: GTK may keep it past this object.
  GBytesPtr bytes(g_bytes_new(rgba.data(), rgba.size()));
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                         kIconSize, kIconSize, kIconSize * 4));
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  statusIcon.reset(gtk_status_icon_new_from_pixbuf(pixbuf.get()));
  gtk_status_icon_set_name(statusIcon.get(), spec.id.c_str());
  gtk_status_icon_set_title(statusIcon.get(), spec.tooltip.c_str());
  gtk_status_icon_set_tooltip_text(statusIcon.get(), spec.tooltip.c_str());
  G_GNUC_END_IGNORE_DEPRECATIONS

  // The left button acts on release, and only when it is released over the
  // icon (the press grabs the pointer, so the release arrives either way).
  g_signal_connect(
      statusIcon.get(), "button-release-event",
      G_CALLBACK(+[](GtkStatusIcon* icon, GdkEventButton* event, gpointer self) -> gboolean {
        if (event->button != 1) return FALSE;
        GdkRectangle area{};
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        const bool known = gtk_status_icon_get_geometry(icon, nullptr, &area, nullptr);
        G_GNUC_END_IGNORE_DEPRECATIONS
        const bool over =
            !known || (event->x_root >= area.x && event->x_root < area.x + area.width &&
                       event->y_root >= area.y && event->y_root < area.y + area.height);
        if (over) runGuarded(static_cast<Impl*>(self)->show, "show");
        return TRUE;
      }),
      this);
  g_signal_connect(
      statusIcon.get(), "popup-menu", G_CALLBACK(+[](GtkStatusIcon*, guint, guint, gpointer self) {
        gtk_menu_popup_at_pointer(GTK_MENU(static_cast<Impl*>(self)->popupMenu.get()), nullptr);
      }),
      this);
}

void Tray::Impl::hideFallback() {
  if (!statusIcon) return;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_status_icon_set_visible(statusIcon.get(), FALSE);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

void Tray::Impl::onNameAcquired(GDBusConnection*, const gchar*, gpointer self) {
  auto* impl = static_cast<Impl*>(self);
  impl->nameAcquired = true;
  impl->tryRegister();
}

void Tray::Impl::onNameLost(GDBusConnection*, const gchar*, gpointer self) {
  auto* impl = static_cast<Impl*>(self);
  impl->nameAcquired = false;
  impl->registered = false;
  impl->useFallback();
}

void Tray::Impl::onWatcherAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
  auto* impl = static_cast<Impl*>(self);
  impl->watcherPresent = true;
  impl->registered = false;
  impl->tryRegister();
}

void Tray::Impl::onWatcherVanished(GDBusConnection*, const gchar*, gpointer self) {
  auto* impl = static_cast<Impl*>(self);
  impl->watcherPresent = false;
  impl->registered = false;
  impl->useFallback();
}

void Tray::Impl::onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                              const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                              gpointer self) {
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // The primary click shows the widget; the secondary click, scrolling and a
  // context-menu request (hosts show the exported menu themselves) do nothing.
  if (g_strcmp0(method, "Activate") == 0) runGuarded(static_cast<Impl*>(self)->show, "show");
}

GVariant* Tray::Impl::onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                    const gchar* name, GError** error, gpointer self) {
  GVariant* value = static_cast<Impl*>(self)->property(name);
  if (value == nullptr) {
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
  }
  return value;
}

GVariant* Tray::Impl::property(const gchar* name) const {
  const std::string_view key(name);
  auto text = [](const char* s) { return g_variant_new_string(s); };
  auto noPixmaps = [] { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); };
  if (key == "Category") return text("ApplicationStatus");
  if (key == "Id") return text(spec.id.c_str());
  if (key == "Title") return text("");
  if (key == "Status") return text("Active");
  if (key == "WindowId") return g_variant_new_int32(0);
  if (key == "IconName" || key == "OverlayIconName" || key == "AttentionIconName" ||
      key == "AttentionMovieName" || key == "IconThemePath") {
    return text("");
  }
  if (key == "IconPixmap") {
    GVariant* bytes =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), sizeof(guint8));
    GVariant* pixmap = g_variant_new("(ii@ay)", kIconSize, kIconSize, bytes);
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), &pixmap, 1);
  }
  if (key == "OverlayIconPixmap" || key == "AttentionIconPixmap") return noPixmaps();
  if (key == "ToolTip") {
    // The first line is the tooltip's title, the rest its text.
    const std::string& tip = spec.tooltip;
    const auto end = tip.find('\n');
    const std::string title = tip.substr(0, end);
    const std::string body = end == std::string::npos ? "" : tip.substr(end + 1);
    return g_variant_new("(s@a(iiay)ss)", "", noPixmaps(), title.c_str(), body.c_str());
  }
  if (key == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (key == "Menu") return g_variant_new_object_path(kMenuPath);
  return nullptr;
}

Tray::Tray(const TraySpec& spec) : impl_(std::make_unique<Impl>(spec)) {}

Tray::~Tray() = default;

void Tray::setTooltip(const std::string& tooltip) {
  impl_->spec.tooltip = tooltip;
  if (impl_->statusIcon) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_status_icon_set_tooltip_text(impl_->statusIcon.get(), tooltip.c_str());
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  // A host reads the property again when told.
  if (impl_->bus && impl_->registrationId != 0)
    g_dbus_connection_emit_signal(impl_->bus.get(), nullptr, kItemPath,
                                  "org.kde.StatusNotifierItem", "NewToolTip", nullptr, nullptr);
}

bool Tray::shown() const {
  if (impl_->registered) return true;
  if (!impl_->statusIcon) return false;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  return gtk_status_icon_get_visible(impl_->statusIcon.get()) &&
         gtk_status_icon_is_embedded(impl_->statusIcon.get());
  G_GNUC_END_IGNORE_DEPRECATIONS
}

}  // namespace velmorane
