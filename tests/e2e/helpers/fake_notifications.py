#!/usr/bin/python3
"""A stand-in desktop notification service on the session bus.

Owns org.freedesktop.Notifications and reports on standard output, one JSON
object a line:

  {"event": "ready"}                                the name is owned
  {"event": "notify", "id": ..., "app": ..., "summary": ..., "body": ...,
   "actions": [...], "hints": [...], "timeout": ...} a Notify call arrived
  {"event": "closed-by-app", "id": ...}             CloseNotification arrived

Options: --refuse answers every Notify with an error; --silent never answers
one (the caller's own timeout ends the call); --no-markup leaves body-markup
out of the capabilities (the default lists it). --log FILE appends the reports
to FILE as well and --no-stdin takes no commands: as D-Bus starts it on demand,
with standard input and output closed.

Commands on standard input, one a line: "invoke ID ACTION" emits
ActionInvoked(ID, ACTION); "close ID" emits NotificationClosed(ID, 2).
End of input gives the name up and stops it.
"""

import json
import sys

REFUSE = "--refuse" in sys.argv
SILENT = "--silent" in sys.argv
MARKUP = "--no-markup" not in sys.argv
NO_STDIN = "--no-stdin" in sys.argv
LOG = sys.argv[sys.argv.index("--log") + 1] if "--log" in sys.argv else None

from gi.repository import Gio, GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
INTERFACE = "org.freedesktop.Notifications"
XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>
"""


def report(**fields):
    line = json.dumps(fields)
    if LOG:
        with open(LOG, "a", encoding="utf-8") as log:
            log.write(line + "\n")
    if not NO_STDIN:
        print(line, flush=True)


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    loop = GLib.MainLoop()
    last_id = [0]
    held = []

    def on_call(_bus, _sender, _path, _interface, method, params, invocation):
        if method == "GetCapabilities":
            caps = ["actions", "body"] + (["body-markup"] if MARKUP else [])
            invocation.return_value(GLib.Variant("(as)", (caps,)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("fake", "velmorane-tests", "1", "1.2")))
        elif method == "Notify":
            app, replaces, icon, summary, body, actions, hints, timeout = params.unpack()
            last_id[0] += 1
            number = replaces or last_id[0]
            image = hints.get("image-data")
            report(event="notify", id=number, app=app, icon=icon, summary=summary, body=body,
                   actions=actions, hints=sorted(hints), urgency=hints.get("urgency"),
                   resident=hints.get("resident"),
                   image=[image[0], image[1], len(image[6])] if image else None,
                   timeout=timeout)
            if REFUSE:
                invocation.return_dbus_error("org.freedesktop.Notifications.Error.Refused",
                                             "refused by the test")
            elif SILENT:
                held.append(invocation)
            else:
                invocation.return_value(GLib.Variant("(u)", (number,)))
        elif method == "CloseNotification":
            report(event="closed-by-app", id=params.unpack()[0])
            invocation.return_value(None)

    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    bus.register_object(PATH, info, on_call, None, None)

    def on_acquired(_bus, _name):
        report(event="ready")

    def on_lost(_bus, _name):
        report(event="error", message="the name %s is taken" % NAME)
        loop.quit()

    owner = Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                                           on_acquired, on_lost)

    def on_stdin(_channel, _condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        words = line.split()
        if len(words) == 3 and words[0] == "invoke":
            bus.emit_signal(None, PATH, INTERFACE, "ActionInvoked",
                            GLib.Variant("(us)", (int(words[1]), words[2])))
        elif len(words) == 2 and words[0] == "close":
            bus.emit_signal(None, PATH, INTERFACE, "NotificationClosed",
                            GLib.Variant("(uu)", (int(words[1]), 2)))
        elif words:
            report(event="error", message="unknown command %r" % line.strip())
            return True
        else:
            return True
        bus.flush_sync(None)
        report(event="sent", command=line.strip())
        return True

    if not NO_STDIN:
        GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                          GLib.IOCondition.IN | GLib.IOCondition.HUP, on_stdin)
    loop.run()
    Gio.bus_unown_name(owner)
    bus.flush_sync(None)


if __name__ == "__main__":
    main()
