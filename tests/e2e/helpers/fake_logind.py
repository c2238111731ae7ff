#!/usr/bin/python3
"""A stand-in for logind's sleep signal, on a private bus of its own.

Starts a private D-Bus daemon to serve as the system bus, owns
org.freedesktop.login1 there and reports on standard output, one JSON object a
line:

  {"event": "ready", "address": ...}    the name is owned; give the address to
                                        the program as DBUS_SYSTEM_BUS_ADDRESS
  {"event": "sent", "sleeping": ...}    PrepareForSleep was emitted and flushed

Commands on standard input, one a line: "sleep" emits PrepareForSleep(true),
"wake" emits PrepareForSleep(false). End of input stops it and its bus.
"""

import json
import subprocess
import sys

from gi.repository import Gio, GLib

NAME = "org.freedesktop.login1"
PATH = "/org/freedesktop/login1"
INTERFACE = "org.freedesktop.login1.Manager"


def report(**fields):
    print(json.dumps(fields), flush=True)


def main():
    daemon = subprocess.Popen(
        ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
        stdout=subprocess.PIPE, text=True)
    try:
        address = daemon.stdout.readline().strip()
        flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                 | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        bus = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
        loop = GLib.MainLoop()

        def on_acquired(_bus, _name):
            report(event="ready", address=address)

        def on_lost(_bus, _name):
            report(event="error", message="the name %s is taken" % NAME)
            loop.quit()

        Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                                       on_acquired, on_lost)

        def on_stdin(_channel, _condition):
            line = sys.stdin.readline()
            if not line:
                loop.quit()
                return False
            command = line.strip()
            if command in ("sleep", "wake"):
                sleeping = command == "sleep"
                bus.emit_signal(None, PATH, INTERFACE, "PrepareForSleep",
                                GLib.Variant("(b)", (sleeping,)))
                bus.flush_sync(None)
                report(event="sent", sleeping=sleeping)
            elif command:
                report(event="error", message="unknown command %r" % command)
            return True

        GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                          GLib.IOCondition.IN | GLib.IOCondition.HUP, on_stdin)
        loop.run()
    finally:
        daemon.terminate()
        daemon.wait()


if __name__ == "__main__":
    main()
