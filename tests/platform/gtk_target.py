#!/usr/bin/python3
# A GTK counterpart of the Qt target application: one entry, driven over standard input.
# Commands: set TEXT | select START END (in characters) | focus. Output: "ready PID", "done".
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def say(line):
    print(line, flush=True)


window = Gtk.Window(title="Kavel GTK target")
entry = Gtk.Entry()
window.add(entry)
window.set_default_size(400, 60)
window.connect("destroy", Gtk.main_quit)


def on_input(channel, condition):
    line = sys.stdin.readline()
    if not line:
        Gtk.main_quit()
        return False
    command, _, rest = line.rstrip("\n").partition(" ")
    if command == "set":
        entry.set_text(rest)
        entry.set_position(-1)
    elif command == "select":
        start, end = (int(value) for value in rest.split())
        entry.select_region(start, end)
    elif command == "focus":
        window.present()
        entry.grab_focus()
    say("done")
    return True


GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, on_input)
window.show_all()
GLib.idle_add(lambda: say("ready %d" % os.getpid()) and False)
Gtk.main()
