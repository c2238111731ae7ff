#include "platform/linux/single_instance.hpp"

#include <iostream>
#include <memory>

namespace velmorane::gtk {

namespace {

using VariantPtr = std::unique_ptr<GVariant, Releaser<g_variant_unref>>;
using NodeInfoPtr = std::unique_ptr<GDBusNodeInfo, Releaser<g_dbus_node_info_unref>>;

constexpr const char* kInterface = "org.freedesktop.Application";
constexpr const char* kInterfaceXml = R"xml(<node>
  <interface name="org.freedesktop.Application">
    <method name="Activate"><arg name="platform_data" type="a{sv}" direction="in"/></method>
  </interface>
</node>)xml";
// A copy that is still starting answers once its loop runs; one that does not
// answer within this is stuck.
constexpr int kAnswerTimeoutMs = 10000;

// RequestName's flag and answers, as the message bus numbers them.
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kAlreadyOwner = 4;

std::string objectPathOf(const std::string& identifier) {
  std::string path = "/" + identifier;
  for (char& c : path) {
    if (c == '.') c = '/';
    if (c == '-') c = '_';
  }
  return path;
}

}  // namespace

SingleInstance::SingleInstance(const std::string& identifier, std::function<void()> onAnotherStart)
    : name_(identifier),
      objectPath_(objectPathOf(identifier)),
      onAnotherStart_(std::move(onAnotherStart)) {
  GError* raw = nullptr;
  bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  GErrorPtr error(raw);
  if (!bus_) return;  // no session bus: noBus

  NodeInfoPtr node(g_dbus_node_info_new_for_xml(kInterfaceXml, nullptr));
  GDBusInterfaceInfo* info = g_dbus_node_info_lookup_interface(node.get(), kInterface);
  static const GDBusInterfaceVTable vtable = {&SingleInstance::onMethodCall, nullptr, nullptr, {}};
  // A second try covers a running copy that ended between our request and
  // our call.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The object is there before the name, so a later start never finds the
    // name without it.
    raw = nullptr;
    registrationId_ = g_dbus_connection_register_object(bus_.get(), objectPath_.c_str(), info,
                                                        &vtable, this, nullptr, &raw);
    error.reset(raw);
    if (registrationId_ == 0) {
      // Without the object no later start could reach us: run alone.
      std::cerr << "velmorane: cannot offer the single-instance object: " << error->message
                << std::endl;
      return;
    }
    if (requestName()) {
      outcome_ = Outcome::first;
      return;
    }
    g_dbus_connection_unregister_object(bus_.get(), registrationId_);
    registrationId_ = 0;
    if (askOwnerToShow()) {
      outcome_ = Outcome::handedOver;
      return;
    }
  }
  outcome_ = Outcome::unanswered;
}

SingleInstance::~SingleInstance() {
  if (!bus_) return;
  if (registrationId_ != 0) g_dbus_connection_unregister_object(bus_.get(), registrationId_);
  if (owned_) {
    VariantPtr reply(g_dbus_connection_call_sync(
        bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "ReleaseName", g_variant_new("(s)", name_.c_str()), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr));
  }
}

bool SingleInstance::requestName() {
  GError* raw = nullptr;
  VariantPtr reply(g_dbus_connection_call_sync(
      bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", name_.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &raw));
  GErrorPtr error(raw);
  if (!reply) {
    failure_ = std::string("cannot ask for the name ") + name_ + ": " + error->message;
    return false;
  }
  guint32 answer = 0;
  g_variant_get(reply.get(), "(u)", &answer);
  owned_ = answer == kPrimaryOwner || answer == kAlreadyOwner;
  return owned_;
}

bool SingleInstance::askOwnerToShow() {
  GVariantBuilder data;
  g_variant_builder_init(&data, G_VARIANT_TYPE("a{sv}"));
  GError* raw = nullptr;
  VariantPtr reply(
      g_dbus_connection_call_sync(bus_.get(), name_.c_str(), objectPath_.c_str(), kInterface,
                                  "Activate", g_variant_new("(a{sv})", &data), nullptr,
                                  G_DBUS_CALL_FLAGS_NONE, kAnswerTimeoutMs, nullptr, &raw));
  GErrorPtr error(raw);
  if (!reply) failure_ = std::string("the running copy did not answer: ") + error->message;
  return reply != nullptr;
}

void SingleInstance::onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                  const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                                  gpointer self) {
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (g_strcmp0(method, "Activate") != 0) return;
  try {
    auto* instance = static_cast<SingleInstance*>(self);
    if (instance->onAnotherStart_) instance->onAnotherStart_();
  } catch (const std::exception& e) {
    std::cerr << "velmorane: showing the widget for a second start failed: " << e.what()
              << std::endl;
  } catch (...) {
    std::cerr << "velmorane: showing the widget for a second start failed" << std::endl;
  }
}

}  // namespace velmorane::gtk
