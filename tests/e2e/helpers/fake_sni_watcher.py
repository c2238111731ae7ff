#!/usr/bin/python3
"""A stand-in StatusNotifierWatcher for end-to-end tests of the tray icon.

Owns org.kde.StatusNotifierWatcher on the session bus (run it inside a private
`dbus-run-session`) and reports on standard output, one JSON object a line:

  {"event": "ready"}                                 the watcher name is owned
  {"event": "registered", "busName": ..., "path": ..., "properties": {...},
   "menu": [...]}                                    an item registered; its
                                                     properties and menu layout
  {"event": "unregistered", "busName": ...}          the item left the bus
  {"event": "done", "command": ...} / {"event": "error", ...}

Commands on standard input, one a line, act on the last registered item:
  activate               calls Activate(0, 0)
  secondary              calls SecondaryActivate(0, 0)
  scroll                 calls Scroll(1, "vertical")
  click <label>          sends the menu's "clicked" event to the entry with that label
  layout                 prints the menu layout again ({"event": "layout", ...})

Options: --delay SECONDS waits before taking the watcher name, so an item
that started first must register once the watcher appears.
"""

import argparse
import hashlib
import json
import sys

from gi.repository import Gio, GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"

XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""


def say(**event):
    print(json.dumps(event), flush=True)


def describe_pixmaps(pixmaps):
    out = []
    for width, height, data in pixmaps:
        data = bytes(data)
        out.append({
            "width": width,
            "height": height,
            "length": len(data),
            "firstPixelArgb": list(data[:4]),
            "argbSha256": hashlib.sha256(data).hexdigest(),
        })
    return out


def describe_menu(node):
    item_id, props, children = node
    entry = {"id": item_id}
    entry.update({key: value for key, value in props.items()})
    kids = [describe_menu(child) for child in children]
    if kids:
        entry["children"] = kids
    return entry


class Watcher:
    def __init__(self, bus):
        self.bus = bus
        self.items = {}  # bus name -> (path, watch id)
        self.last = None
        self.node = Gio.DBusNodeInfo.new_for_xml(XML)

    def export(self):
        self.bus.register_object("/StatusNotifierWatcher", self.node.interfaces[0],
                                 self.on_call, self.on_property, None)

    def on_property(self, connection, sender, path, interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", [f"{bus}{path}" for bus, (path, _) in self.items.items()])
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        if name == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return None

    def on_call(self, connection, sender, path, interface, method, params, invocation):
        invocation.return_value(None)
        if method != "RegisterStatusNotifierItem":
            return
        (service,) = params.unpack()
        if service.startswith("/"):
            bus_name, item_path = sender, service
        else:
            bus_name, item_path = service, "/StatusNotifierItem"
        if bus_name in self.items:
            Gio.bus_unwatch_name(self.items[bus_name][1])
        watch = Gio.bus_watch_name_on_connection(
            self.bus, bus_name, Gio.BusNameWatcherFlags.NONE, None, self.on_vanished)
        self.items[bus_name] = (item_path, watch)
        self.last = (bus_name, item_path)
        self.bus.emit_signal(None, "/StatusNotifierWatcher", WATCHER,
                             "StatusNotifierItemRegistered",
                             GLib.Variant("(s)", (f"{bus_name}{item_path}",)))
        GLib.idle_add(self.report, bus_name, item_path)

    def on_vanished(self, connection, name):
        entry = self.items.pop(name, None)
        if entry is None:
            return
        Gio.bus_unwatch_name(entry[1])
        self.bus.emit_signal(None, "/StatusNotifierWatcher", WATCHER,
                             "StatusNotifierItemUnregistered",
                             GLib.Variant("(s)", (f"{name}{entry[0]}",)))
        say(event="unregistered", busName=name)

    def call(self, bus_name, path, interface, method, args, reply_type=None):
        # A program still starting on a busy machine may take seconds to answer.
        return self.bus.call_sync(bus_name, path, interface, method, args,
                                  GLib.VariantType(reply_type) if reply_type else None,
                                  Gio.DBusCallFlags.NONE, 25000, None)

    def properties(self, bus_name, path):
        (props,) = self.call(bus_name, path, "org.freedesktop.DBus.Properties", "GetAll",
                             GLib.Variant("(s)", (ITEM,)), "(a{sv})").unpack()
        out = dict(props)
        for key in ("IconPixmap", "OverlayIconPixmap", "AttentionIconPixmap"):
            if key in out:
                out[key] = describe_pixmaps(out[key])
        if "ToolTip" in out:
            icon, pixmaps, title, text = out["ToolTip"]
            out["ToolTip"] = {"iconName": icon, "pixmaps": describe_pixmaps(pixmaps),
                              "title": title, "text": text}
        return out

    def layout(self, bus_name, menu_path):
        _, root = self.call(bus_name, menu_path, MENU, "GetLayout",
                            GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))").unpack()
        return describe_menu(root).get("children", [])

    def report(self, bus_name, path):
        try:
            props = self.properties(bus_name, path)
            menu = self.layout(bus_name, props["Menu"]) if props.get("Menu") else []
            say(event="registered", busName=bus_name, path=path, properties=props, menu=menu)
        except GLib.Error as error:
            say(event="error", during="registration", message=error.message)
        return GLib.SOURCE_REMOVE

    def command(self, line):
        words = line.strip().split(" ", 1)
        if not words[0]:
            return
        if self.last is None:
            say(event="error", command=words[0], message="no item registered")
            return
        bus_name, path = self.last
        try:
            if words[0] == "activate":
                self.call(bus_name, path, ITEM, "Activate", GLib.Variant("(ii)", (0, 0)))
            elif words[0] == "secondary":
                self.call(bus_name, path, ITEM, "SecondaryActivate", GLib.Variant("(ii)", (0, 0)))
            elif words[0] == "scroll":
                self.call(bus_name, path, ITEM, "Scroll", GLib.Variant("(is)", (1, "vertical")))
            elif words[0] in ("click", "layout"):
                menu_path = self.properties(bus_name, path)["Menu"]
                entries = self.layout(bus_name, menu_path)
                if words[0] == "layout":
                    say(event="layout", menu=entries)
                    return
                label = words[1] if len(words) > 1 else ""
                match = [e for e in entries if e.get("label") == label]
                if not match:
                    say(event="error", command="click", message=f"no entry {label!r}")
                    return
                self.call(bus_name, menu_path, MENU, "Event",
                          GLib.Variant("(isvu)", (match[0]["id"], "clicked",
                                                  GLib.Variant("s", ""), 0)))
            else:
                say(event="error", command=words[0], message="unknown command")
                return
            say(event="done", command=words[0])
        except GLib.Error as error:
            say(event="error", command=words[0], message=error.message)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--delay", type=float, default=0.0)
    options = parser.parse_args()

    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    watcher = Watcher(bus)
    loop = GLib.MainLoop()

    def start():
        watcher.export()
        Gio.bus_own_name_on_connection(bus, WATCHER, Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                                       lambda *_: say(event="ready"),
                                       lambda *_: (say(event="error", message="name taken"),
                                                   loop.quit()))
        return GLib.SOURCE_REMOVE

    GLib.timeout_add(int(options.delay * 1000), start)

    def on_stdin(channel, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return GLib.SOURCE_REMOVE
        watcher.command(line)
        return GLib.SOURCE_CONTINUE

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, on_stdin)
    loop.run()


if __name__ == "__main__":
    main()
