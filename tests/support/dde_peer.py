#!/usr/bin/python3
# A DDE server on the D-Bus session bus for the command-line tool's tests: it owns
# org.quandrel.dde.<SERVICE>, offers the topic /<TOPIC> with the items of ITEM=TEXT arguments,
# records what is written into them and what the tool's own server topic announces, runs the
# command after "--" while it serves, and then prints, one a line:
#   the command's standard output, "status N", "set ITEM TEXT" per write,
#   "announced ITEM TEXT" per announcement.
# usage: dde_peer.py SERVICE TOPIC ITEM=TEXT... -- COMMAND...
import os
import subprocess
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

ITEMS = "org.quandrel.dde.Items"
PROPS = "org.freedesktop.DBus.Properties"


class Topic(dbus.service.Object):
    def __init__(self, bus, path, items, log):
        super().__init__(bus, path)
        self.items = items
        self.log = log

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface != ITEMS or name not in self.items:
            raise dbus.exceptions.DBusException("no such item", name="org.freedesktop.DBus.Error.UnknownProperty")
        return dbus.String(self.items[name])

    @dbus.service.method(PROPS, in_signature="ssv")
    def Set(self, interface, name, value):
        if interface != ITEMS or name not in self.items:
            raise dbus.exceptions.DBusException("no such item", name="org.freedesktop.DBus.Error.UnknownProperty")
        self.items[name] = str(value)
        self.log.append("set %s %s" % (name, value))

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {k: dbus.String(v) for k, v in self.items.items()}


def main():
    args = sys.argv[1:]
    split = args.index("--")
    service, topic, pairs, command = args[0], args[1], args[2:split], args[split + 1:]
    items = dict(p.split("=", 1) for p in pairs)
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    log, announced = [], []

    def changed(interface, values, invalidated, path=None):
        if interface == ITEMS:
            for k, v in values.items():
                announced.append("announced %s %s" % (k, v))

    bus.add_signal_receiver(changed, signal_name="PropertiesChanged", dbus_interface=PROPS, path_keyword="path")
    name = dbus.service.BusName("org.quandrel.dde." + service, bus)
    Topic(bus, "/" + topic, items, log)
    loop = GLib.MainLoop()
    proc = subprocess.Popen(command, stdout=subprocess.PIPE)
    result = {}

    def ended(pid, status):
        result["status"] = os.waitstatus_to_exitcode(status)
        # A call to the bus answered after the tool ended: every message the bus had for this
        # peer before it has been read.
        bus.get_name_owner("org.freedesktop.DBus")
        ctx = loop.get_context()
        while ctx.pending():
            ctx.iteration(False)
        loop.quit()

    GLib.child_watch_add(GLib.PRIORITY_DEFAULT, proc.pid, ended)
    loop.run()
    out = proc.stdout.read().decode()
    sys.stdout.write(out)
    print("status %d" % result["status"])
    for line in log + announced:
        print(line)
    del name


if __name__ == "__main__":
    main()
