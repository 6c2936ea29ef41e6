#!/usr/bin/python3
"""Stand-ins for the session services that the screen-saver inhibition asks: the GNOME session manager
and the freedesktop screen saver, each present or absent. Run under dbus-run-session, so that the bus is
private to the test. Every method call is appended to the record file as one JSON line: the service, the
method, its arguments, and the well-known names that other clients of the bus own at that moment. Once
its names are owned it writes the bus address to the address file; it ends when the stop file appears.

Usage: fake_session_services.py RECORD ADDRESS STOP --gnome absent|inhibits|refuses
                                --freedesktop absent|present
"""
import argparse
import json
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

GNOME = "org.gnome.SessionManager"
FREEDESKTOP = "org.freedesktop.ScreenSaver"


def plain(value):
    if isinstance(value, (dbus.String, str)):
        return str(value)
    if isinstance(value, dbus.Boolean):
        return bool(value)
    return int(value)


class Recorder:
    def __init__(self, bus, path, own_names):
        self.bus = bus
        self.path = path
        self.own_names = own_names

    def record(self, service, method, *args):
        others = [str(n) for n in self.bus.list_names()
                  if not n.startswith(":") and n != "org.freedesktop.DBus" and n not in self.own_names]
        line = {"service": service, "method": method, "args": [plain(a) for a in args], "names": others}
        with open(self.path, "a") as out:
            out.write(json.dumps(line) + "\n")


class SessionManager(dbus.service.Object):
    def __init__(self, bus, recorder, inhibits):
        super().__init__(bus, "/org/gnome/SessionManager")
        self.recorder = recorder
        self.inhibits = inhibits

    @dbus.service.method(GNOME, in_signature="susu", out_signature="u")
    def Inhibit(self, app_id, toplevel_xid, reason, flags):
        self.recorder.record(GNOME, "Inhibit", app_id, toplevel_xid, reason, flags)
        return dbus.UInt32(41)

    @dbus.service.method(GNOME, in_signature="u", out_signature="b")
    def IsInhibited(self, flags):
        self.recorder.record(GNOME, "IsInhibited", flags)
        return self.inhibits


class ScreenSaver(dbus.service.Object):
    def __init__(self, bus, recorder):
        super().__init__(bus, "/ScreenSaver")
        self.recorder = recorder

    @dbus.service.method(FREEDESKTOP, in_signature="ss", out_signature="u")
    def Inhibit(self, application_name, reason):
        self.recorder.record(FREEDESKTOP, "Inhibit", application_name, reason)
        return dbus.UInt32(7)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("record")
    parser.add_argument("address")
    parser.add_argument("stop")
    parser.add_argument("--gnome", choices=["absent", "inhibits", "refuses"], default="absent")
    parser.add_argument("--freedesktop", choices=["absent", "present"], default="absent")
    args = parser.parse_args()

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    own = []
    if args.gnome != "absent":
        own.append(GNOME)
    if args.freedesktop == "present":
        own.append(FREEDESKTOP)
    recorder = Recorder(bus, args.record, own)
    keep = []
    for name in own:
        keep.append(dbus.service.BusName(name, bus))
    if args.gnome != "absent":
        keep.append(SessionManager(bus, recorder, args.gnome == "inhibits"))
    if args.freedesktop == "present":
        keep.append(ScreenSaver(bus, recorder))

    partial = args.address + ".part"
    with open(partial, "w") as out:
        out.write(os.environ["DBUS_SESSION_BUS_ADDRESS"])
    os.rename(partial, args.address)

    loop = GLib.MainLoop()

    def stop_when_asked():
        if os.path.exists(args.stop):
            loop.quit()
            return False
        return True

    GLib.timeout_add(50, stop_when_asked)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
