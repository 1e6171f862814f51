"""The desktop that the whole-program tests, tests/install, bench/idle-cost and
tools/screenshots run programs on: an X server of its own (Xvfb), a private HOME
and XDG directories, a session bus of its own when asked for, and a host, the
window manager with its tray (icewm unless another is given); everything it
started is stopped by the process it started.

On it, Kelvo's test build is driven through xdotool and checked through window
states, screenshots and the state line it writes after every tick and handler.
Every wait is for something that proves the thing waited for."""

import ctypes
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

KELVO = os.environ.get("KELVO_SCRIPTED", "")
WAIT = 20.0  # generous: a slow machine must not fail a test, only take longer
# Qt's double-click interval: a press this soon after the one before on the same
# spot is the second half of a double-click, and a right one opens no menu.
DOUBLE_CLICK = 0.4


def wait_for(predicate, what, timeout=WAIT, step=0.05):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(step)


def _group_alive(pgid):
    try:
        os.killpg(pgid, 0)
        return True
    except ProcessLookupError:
        return False


def skip_unless_root(test, what):
    """Skips test, a unittest.TestCase, when the tests do not run as root."""
    if os.geteuid() != 0:
        test.skipTest("needs root to " + what)


class _Cookie(ctypes.Structure):
    _fields_ = [("sequence", ctypes.c_uint)]


def _reply(*fields):
    """An X reply: the common 8-byte header, then fields."""
    header = [("response_type", ctypes.c_uint8), ("byte1", ctypes.c_uint8),
              ("sequence", ctypes.c_uint16), ("length", ctypes.c_uint32)]
    return type("Reply", (ctypes.Structure,), {"_fields_": header + list(fields)})


_U8, _U16, _U32, _I16 = ctypes.c_uint8, ctypes.c_uint16, ctypes.c_uint32, ctypes.c_int16

# Request name: its arguments after the connection, and its reply.
_REQUESTS = {
    "intern_atom": ([_U8, _U16, ctypes.c_char_p], _reply(("atom", _U32))),
    "get_selection_owner": ([_U32], _reply(("owner", _U32))),
    "query_tree": ([_U32], _reply(("root", _U32), ("parent", _U32), ("count", _U16),
                                  ("pad", _U8 * 14))),
    "get_property": ([_U8, _U32, _U32, _U32, _U32, _U32],
                     _reply(("type", _U32), ("bytes_after", _U32), ("value_len", _U32),
                            ("pad", _U8 * 12))),
    "get_window_attributes": ([_U32], _reply(
        ("visual", _U32), ("class_", _U16), ("bit_gravity", _U8), ("win_gravity", _U8),
        ("backing_planes", _U32), ("backing_pixel", _U32), ("save_under", _U8),
        ("map_is_installed", _U8), ("map_state", _U8), ("override_redirect", _U8),
        ("colormap", _U32), ("all_event_masks", _U32), ("your_event_mask", _U32),
        ("do_not_propagate_mask", _U16), ("pad", _U8 * 2))),
    "get_geometry": ([_U32], _reply(("root", _U32), ("x", _I16), ("y", _I16), ("width", _U16),
                                    ("height", _U16), ("border_width", _U16),
                                    ("pad", _U8 * 2))),
    "translate_coordinates": ([_U32, _U32, _I16, _I16],
                              _reply(("child", _U32), ("x", _I16), ("y", _I16))),
    "get_input_focus": ([], _reply(("focus", _U32))),
}


class _ScreenIterator(ctypes.Structure):
    _fields_ = [("screen", ctypes.c_void_p), ("rem", ctypes.c_int), ("index", ctypes.c_int)]


class _FocusEvent(ctypes.Structure):
    _fields_ = [("response_type", _U8), ("detail", _U8), ("sequence", _U16),
                ("event", _U32), ("mode", _U8), ("pad", _U8 * 3)]


class XConnection:
    """A connection of the harness's own to the X server, through libxcb: it looks
    at windows, properties, selections and the focus without starting a process
    for each look. When the server goes away the connection breaks and every
    question gets no answer; the test goes on (Xlib would end the process)."""

    VIEWABLE = 2
    FOCUS_CHANGE_MASK = 0x00200000
    FOCUS_IN, FOCUS_OUT = 9, 10
    NOTIFY_GRAB = 1

    def __init__(self, display):
        lib = ctypes.CDLL("libxcb.so.1")
        lib.xcb_connect.restype = ctypes.c_void_p
        lib.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
        for name in ("xcb_connection_has_error", "xcb_disconnect", "xcb_flush"):
            getattr(lib, name).argtypes = [ctypes.c_void_p]
        lib.xcb_get_setup.restype = ctypes.c_void_p
        lib.xcb_get_setup.argtypes = [ctypes.c_void_p]
        lib.xcb_setup_roots_iterator.restype = _ScreenIterator
        lib.xcb_setup_roots_iterator.argtypes = [ctypes.c_void_p]
        lib.xcb_poll_for_event.restype = ctypes.c_void_p
        lib.xcb_poll_for_event.argtypes = [ctypes.c_void_p]
        lib.xcb_change_window_attributes.restype = _Cookie
        lib.xcb_change_window_attributes.argtypes = [ctypes.c_void_p, _U32, _U32,
                                                     ctypes.POINTER(_U32)]
        lib.xcb_query_tree_children.restype = ctypes.POINTER(_U32)
        lib.xcb_get_property_value.restype = ctypes.c_void_p
        for name in ("xcb_query_tree_children", "xcb_query_tree_children_length",
                     "xcb_get_property_value", "xcb_get_property_value_length"):
            getattr(lib, name).argtypes = [ctypes.c_void_p]
        for name, (arguments, _) in _REQUESTS.items():
            request, reply = getattr(lib, "xcb_" + name), getattr(lib, "xcb_%s_reply" % name)
            request.restype = _Cookie
            request.argtypes = [ctypes.c_void_p] + arguments
            reply.restype = ctypes.c_void_p
            reply.argtypes = [ctypes.c_void_p, _Cookie, ctypes.POINTER(ctypes.c_void_p)]
        self.free = ctypes.CDLL(None).free
        self.free.argtypes = [ctypes.c_void_p]
        self.lib = lib
        self.connection = lib.xcb_connect(display.encode(), None)
        if lib.xcb_connection_has_error(self.connection):
            lib.xcb_disconnect(self.connection)
            raise ConnectionError("cannot open display " + display)
        # The root window is the first field of the first screen.
        screen = lib.xcb_setup_roots_iterator(lib.xcb_get_setup(self.connection)).screen
        self.root = _U32.from_address(screen).value
        self.atoms = {}
        self.grabbed = False

    def close(self):
        if self.connection:
            self.lib.xcb_disconnect(self.connection)
            self.connection = None

    def ask(self, name, *arguments, then=None):
        """The reply to a request as a structure, or None; then(pointer) reads what
        follows the structure before the reply is freed."""
        if not self.connection:
            return None
        cookie = getattr(self.lib, "xcb_" + name)(self.connection, *arguments)
        error = ctypes.c_void_p()
        pointer = getattr(self.lib, "xcb_%s_reply" % name)(self.connection, cookie,
                                                           ctypes.byref(error))
        self.free(error)
        if not pointer:
            return None
        try:
            reply = _REQUESTS[name][1].from_buffer_copy(
                ctypes.string_at(pointer, ctypes.sizeof(_REQUESTS[name][1])))
            return (reply, then(pointer)) if then else reply
        finally:
            self.free(pointer)

    def atom(self, name):
        if name not in self.atoms:
            reply = self.ask("intern_atom", 0, len(name), name.encode())
            if not reply:
                return 0
            self.atoms[name] = reply.atom
        return self.atoms[name]

    def selection_owner(self, name):
        reply = self.ask("get_selection_owner", self.atom(name))
        return reply.owner if reply else 0

    def tree(self, window):
        """The window's parent and children, bottom to top."""
        answer = self.ask("query_tree", window, then=lambda pointer: self.lib.xcb_query_tree_children(
            pointer)[:self.lib.xcb_query_tree_children_length(pointer)])
        return (answer[0].parent, answer[1]) if answer else (0, [])

    def windows(self):
        """Every window below the root, with its parent."""
        stack = [self.root]
        while stack:
            current = stack.pop()
            parent, children = self.tree(current)
            if current != self.root:
                yield current, parent
            stack.extend(children)

    def property(self, window, name):
        """A property's value: a list of numbers for 32-bit ones, else bytes; None
        when the window has no such property."""
        def value(pointer):
            data = self.lib.xcb_get_property_value(pointer)
            return ctypes.string_at(data, self.lib.xcb_get_property_value_length(pointer))
        answer = self.ask("get_property", 0, window, self.atom(name), 0, 0, 1024, then=value)
        if not answer or answer[0].type == 0:
            return None
        reply, data = answer
        if reply.byte1 == 32:
            return list((_U32 * (len(data) // 4)).from_buffer_copy(data))
        return data

    def attributes(self, window):
        return self.ask("get_window_attributes", window)

    def centre(self, window):
        """The window's centre in screen coordinates."""
        geometry = self.ask("get_geometry", window)
        if not geometry:
            return None
        place = self.ask("translate_coordinates", window, self.root, geometry.width // 2,
                         geometry.height // 2)
        return (place.x, place.y) if place else None

    def input_focus(self):
        reply = self.ask("get_input_focus")
        return reply.focus if reply else 0

    def program_window(self, kind, pid=None, wm_class=None):
        """A viewable window of a program, known by its process id or its WM_CLASS:
        kind "tray", its icon embedded in a tray (not a managed top-level, inside
        another window), or kind "window", a window the window manager manages or
        one that bypasses it (a menu)."""
        for window, parent in self.windows():
            if wm_class:
                names = self.property(window, "WM_CLASS")
                if not names or wm_class.encode() not in names.split(b"\0"):
                    continue
            elif self.property(window, "_NET_WM_PID") != [pid]:
                continue
            attributes = self.attributes(window)
            if attributes is None or attributes.map_state != self.VIEWABLE:
                continue
            managed = self.property(window, "WM_STATE") is not None
            if kind == "window" and (managed or attributes.override_redirect):
                return window
            if kind == "tray" and not managed and parent != self.root:
                return window
        return None

    def watch_for_keyboard_grab(self):
        """From now on, notes when any client grabs the keyboard, as a menu does when
        it opens: the grab moves the focus with focus events of mode Grab, which
        reach the root or a top-level window on the way."""
        mask = (_U32 * 1)(self.FOCUS_CHANGE_MASK)
        event_mask = 1 << 11
        for window in [self.root] + self.tree(self.root)[1]:
            self.lib.xcb_change_window_attributes(self.connection, window, event_mask, mask)
        # After a round trip every event from before has come in: drop them.
        self.input_focus()
        self.keyboard_grabbed()
        self.grabbed = False

    def keyboard_grabbed(self):
        """True once a keyboard grab has been seen since watch_for_keyboard_grab."""
        while self.connection:
            event = self.lib.xcb_poll_for_event(self.connection)
            if not event:
                break
            focus = _FocusEvent.from_address(event)
            if (focus.response_type & 0x7F) in (self.FOCUS_IN, self.FOCUS_OUT) and \
                    focus.mode == self.NOTIFY_GRAB:
                self.grabbed = True
            self.free(event)
        return self.grabbed


class IceWM:
    """icewm: the window manager, its taskbar and its XEmbed tray.

    A host is what a desktop runs as its window manager and tray: a class made
    with the desktop, whose open() starts its processes with desktop.start and
    returns once the tray takes icons, and whose close(kill) ends them. The real
    panels of hosts.py are hosts too."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.processes = []

    def open(self):
        """Starts the host and returns once its tray takes icons."""
        desktop = self.desktop
        for attempt in range(3):
            wm = desktop.start(["icewm"])
            wait_for(lambda: wm.poll() is not None or desktop.tray_owner(),
                     "the window manager's tray")
            if wm.poll() is None:
                self.processes = [wm]
                return self
            # Now and then icewm cannot open a display that has just come up
            # while other servers start beside it; it goes again.
            desktop.stop(wm)
        raise AssertionError("icewm ended at each of three starts")

    def close(self, kill=False):
        for process in self.processes:
            self.desktop.stop(process, kill)
        self.processes = []


class Desktop:
    """An X server of its own (1024 x 768, at most 64 clients unless server_args
    says otherwise) with a private HOME and XDG directories, its own session bus
    when session_bus is set, and host, a host class (the window manager with its
    tray, icewm unless given), opened with it when tray is set."""

    def __init__(self, tray=True, screen="1024x768", host=None, session_bus=False,
                 server_args=("-maxclients", "64")):
        self.tray = tray
        self.screen = screen
        self.session_bus = session_bus
        self.server_args = list(server_args)
        self.processes = []
        self.display = None
        self.x = None
        self.home = tempfile.mkdtemp(prefix="kelvo-desktop-")
        runtime = os.path.join(self.home, ".runtime")
        self.env = dict(os.environ, HOME=self.home, XDG_RUNTIME_DIR=runtime,
                        XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                        XDG_STATE_HOME=os.path.join(self.home, ".local", "state"),
                        XDG_CACHE_HOME=os.path.join(self.home, ".cache"))
        for name in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"):
            self.env.pop(name, None)
        os.mkdir(runtime, 0o700)
        self.host = (host or IceWM)(self)

    def __enter__(self):
        try:
            # Xvfb picks a free display itself and tells its number once it takes
            # clients: no races with other tests starting servers at the same time.
            self.xvfb, number = self.start_telling(lambda fd: [
                "Xvfb", "-displayfd", str(fd), "-screen", "0", self.screen + "x24", "-nolisten",
                "tcp"] + self.server_args)
            self.display = ":" + number
            self.env["DISPLAY"] = self.display
            self.x = XConnection(self.display)
            # The bus after the server: the services it starts find the display.
            if self.session_bus:
                address = "unix:path=" + os.path.join(self.env["XDG_RUNTIME_DIR"], "bus")
                self.bus = self.start_telling(lambda fd: [
                    "dbus-daemon", "--session", "--nofork", "--address=" + address,
                    "--print-address=%d" % fd])[0]
                self.env["DBUS_SESSION_BUS_ADDRESS"] = address
            if self.tray:
                self.start_window_manager()
        except BaseException:
            # Nothing left behind when the desktop never came up.
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        if self.x:
            self.x.close()
        for process in reversed(list(self.processes)):
            self.stop(process)
        shutil.rmtree(self.home, ignore_errors=True)

    def start_telling(self, command):
        """Starts command(fd), a server that writes a line to fd once it is ready;
        returns the process and the line."""
        read_end, write_end = os.pipe()
        words = command(write_end)
        try:
            process = self.start(words, pass_fds=(write_end,))
        finally:
            os.close(write_end)
        with os.fdopen(read_end) as told:
            line = told.readline().strip()
        if not line:
            raise AssertionError(words[0] + " did not start")
        return process, line

    def start_window_manager(self):
        """Starts the host: the window manager and its tray."""
        self.host.open()

    def stop_window_manager(self, kill=False):
        """Stops the host, with SIGKILL when kill is set (a crash, not an exit)."""
        self.host.close(kill)

    def tray_owner(self):
        """The window that holds the XEmbed tray of the screen, or 0."""
        return self.x.selection_owner("_NET_SYSTEM_TRAY_S0")

    def start(self, command, log=None, **kwargs):
        """Starts a process that the desktop stops at its end, in a process group
        of its own so that whatever it starts (a bus's services, a panel's
        plugins) ends with it; its output goes to HOME/log.log if log is given."""
        if log:
            with open(os.path.join(self.home, log + ".log"), "ab") as out:
                return self.start(command, stdout=out, stderr=out, **kwargs)
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        process = subprocess.Popen(command, env=kwargs.pop("env", self.env),
                                   stdin=subprocess.DEVNULL, start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def stop(self, process, kill=False):
        """Ends a process the desktop started and its group, at once with kill."""
        for sig in ((signal.SIGKILL,) if kill else (signal.SIGTERM, signal.SIGKILL)):
            try:
                os.killpg(process.pid, sig)
            except ProcessLookupError:
                break
            try:
                process.wait(10)
                # Helpers of the group may outlive its leader for a moment.
                wait_for(lambda: not _group_alive(process.pid), "the process group to end", 5)
                break
            except (subprocess.TimeoutExpired, AssertionError):
                continue
        process.wait()
        if process in self.processes:
            self.processes.remove(process)

    def choose_in_menu(self, open_menu, keys=()):
        """Opens a menu by open_menu() (a click) and, once the menu has the keyboard
        to itself (it grabs it when it opens), types keys."""
        self.x.watch_for_keyboard_grab()
        open_menu()
        # A slow build (sanitizers, a loaded machine) may take a while to open it.
        wait_for(self.x.keyboard_grabbed, "the menu")
        if keys:
            self.xdotool("key", "--delay", 50, *keys)

    def run(self, command):
        return subprocess.run(command, env=self.env, capture_output=True, timeout=WAIT)

    def xdotool(self, *args):
        self.run(["xdotool"] + [str(a) for a in args])

    def viewable_windows(self):
        out = self.run(["xdotool", "search", "--onlyvisible", "--name", ""]).stdout
        return set(out.split())

    def screenshot(self, path):
        self.run(["import", "-window", "root", path])
        return path

    def pixels(self, path, x, y, width, height):
        """Rows of (r, g, b) of a region of a screenshot."""
        out = subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (width, height, x, y),
                              "+repage", "-depth", "8", "rgb:-"], capture_output=True,
                             check=True).stdout
        return [[tuple(out[(row * width + col) * 3:(row * width + col) * 3 + 3])
                 for col in range(width)] for row in range(height)]


class Kelvo:
    """One copy of the test build in a directory of its own (its Alarm.dat lives there)."""

    def __init__(self, desktop, readings=(100, 100, 100), alarm_dat=None, directory=None):
        self.desktop = desktop
        self.dir = directory or tempfile.mkdtemp(prefix="kelvo-")
        self.binary = os.path.join(self.dir, "kelvo-scripted")
        if not os.path.exists(self.binary):
            shutil.copy(KELVO, self.binary)
        self.readings_file = os.path.join(self.dir, "readings")
        self.state_file = os.path.join(self.dir, "state.json")
        self.alarm_dat = os.path.join(self.dir, "Alarm.dat")
        self.set_readings(*readings)
        if alarm_dat is not None:
            with open(self.alarm_dat, "wb") as f:
                f.write(alarm_dat)
        self.process = None
        self.tray_clicked = 0.0

    def start(self, prefix=()):
        """Starts the program, behind a wrapper command such as prlimit if given."""
        env = dict(self.desktop.env, KELVO_READINGS=self.readings_file,
                   KELVO_STATE=self.state_file)
        self.stderr = open(os.path.join(self.dir, "stderr.log"), "wb")
        self.process = subprocess.Popen(list(prefix) + [self.binary], env=env, cwd="/",
                                        stdout=self.stderr, stderr=self.stderr)
        wait_for(lambda: self.state(), "the first state line")
        return self

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                trace = subprocess.run(["gdb", "-p", str(self.process.pid), "-batch", "-ex",
                                        "thread apply all bt 30"], capture_output=True)
                self.process.kill()
                self.process.wait()
                raise AssertionError("kelvo did not end on SIGTERM:\n" +
                                     trace.stdout.decode(errors="replace")[-8000:])
        if self.process:
            self.stderr.close()

    def cleanup(self):
        self.stop()
        shutil.rmtree(self.dir, ignore_errors=True)

    def set_readings(self, sys, usr, gdi):
        with open(self.readings_file + ".new", "w") as f:
            f.write("%d %d %d\n" % (sys, usr, gdi))
        os.replace(self.readings_file + ".new", self.readings_file)

    def state(self):
        try:
            with open(self.state_file) as f:
                return json.loads(f.read())
        except (OSError, ValueError):
            return None

    def wait_state(self, predicate, what, timeout=WAIT):
        return wait_for(lambda: (lambda s: s if s and predicate(s) else None)(self.state()),
                        what, timeout)

    def wait_ticks(self, count=2):
        """Waits until count more ticks have run."""
        start = self.state()["ticks"]
        return self.wait_state(lambda s: s["ticks"] >= start + count, "%d ticks" % count)

    @property
    def scale(self):
        """Screen pixels to one of the program's own (QT_SCALE_FACTOR)."""
        return float(self.desktop.env.get("QT_SCALE_FACTOR", "1"))

    def on_screen(self, rect):
        """A place from the state line in screen pixels."""
        return [round(v * self.scale) for v in rect]

    def tray(self):
        # Until the tray has embedded the icon, it stands at 0, 0.
        return self.wait_state(lambda s: s["tray"][2] > 0 and s["tray"][:2] != [0, 0],
                               "the icon in the tray")["tray"]

    def tray_centre(self):
        x, y, w, h = self.on_screen(self.tray())
        return x + w // 2, y + h // 2

    def control(self, name):
        """Where a shown control of the window is, in screen pixels: x, y, width, height."""
        state = self.wait_state(lambda s: name in s["shown"], "%s shown" % name)
        wait_for(lambda: self.map_state() == "IsViewable", "the window mapped")
        return self.on_screen(state["controls"][name])

    def click_control(self, name, button=1):
        """Clicks the middle of a control of the window, named as in the state line."""
        x, y, w, h = self.control(name)
        self.desktop.xdotool("mousemove", x + w // 2, y + h // 2, "click", button)

    def click_tray(self, button, count=1):
        """Clicks the icon count times, as a new click: not so soon after the
        last one that the program takes the two for a double-click."""
        x, y = self.tray_centre()
        time.sleep(max(0.0, self.tray_clicked + DOUBLE_CLICK - time.monotonic()))
        self.desktop.xdotool("mousemove", x, y, "click", "--repeat", count, "--delay", 80,
                             button)
        self.tray_clicked = time.monotonic()

    def double_click_tray(self):
        self.click_tray(1, count=2)

    def wait_hidden(self, what="the window hidden"):
        """Waits until the window is hidden and the program has seen the focus go
        (a moment after its window lost the focus Qt makes it inactive, and closes
        a menu opened from the tray before that); returns the state."""
        def inactive_unless_focused(state):
            focus = self.desktop.x.input_focus()
            return state["active"] == (self.desktop.x.property(focus, "_NET_WM_PID") ==
                                       [self.process.pid])
        self.wait_state(lambda s: not s["visible"], what)
        return self.wait_state(inactive_unless_focused, "the program to see the focus gone")

    def tray_menu(self, *keys):
        """Opens the tray menu with the right button and chooses with the keyboard
        once the menu has the keyboard to itself (it grabs it when it opens)."""
        self.desktop.choose_in_menu(lambda: self.click_tray(3), keys)

    def wait_active(self, mode=None):
        """Waits until the window is shown (in mode, if given), mapped and has the
        keyboard focus, so that keys and clicks reach it; returns the state."""
        state = self.wait_state(lambda s: s["visible"] and mode in (None, s["mode"]),
                                "the window shown" + (" as " + mode if mode else ""))
        wait_for(lambda: self.map_state() == "IsViewable", "the window mapped")
        wait_for(lambda: str(self.desktop.x.input_focus()) == self.window_id(),
                 "the window focused")
        return state

    def report_boxes(self):
        """The error report boxes the program has on the screen."""
        found = self.desktop.run(["xdotool", "search", "--onlyvisible", "--pid",
                                  str(self.process.pid), "--name", "Pegel-Blick"]).stdout.split()
        return [w.decode() for w in found if b"_NET_WM_WINDOW_TYPE_DIALOG" in self.desktop.run(
            ["xprop", "-id", w, "_NET_WM_WINDOW_TYPE"]).stdout]

    def close_report(self):
        """Waits for the error report and closes it with Enter."""
        box = wait_for(self.report_boxes, "the error report")[0]
        self.desktop.xdotool("windowactivate", "--sync", box, "key", "Return")
        wait_for(lambda: not self.report_boxes(), "the error report closed")

    def window_id(self):
        out = self.desktop.run(["xdotool", "search", "--all", "--pid", str(self.process.pid), "--name",
                                "Pegel-Blick"]).stdout.split()
        return out[0].decode() if out else None

    def map_state(self):
        window = self.window_id()
        if window is None:
            return None
        for line in self.desktop.run(["xwininfo", "-id", window]).stdout.decode().splitlines():
            if "Map State:" in line:
                return line.split(":", 1)[1].strip()
        return None


class DesktopTest(unittest.TestCase):
    """A test with its own desktop and a started Kelvo in self.kelvo. The desktop
    runs host, a host class, started with it when tray is set."""

    readings = (100, 100, 100)
    alarm_dat = None
    tray = True
    host = IceWM
    session_bus = False

    def setUp(self):
        if not KELVO:
            self.skipTest("KELVO_SCRIPTED is not set")
        self.desktop = Desktop(tray=self.tray, host=self.host,
                               session_bus=self.session_bus).__enter__()
        self.addCleanup(self.desktop.__exit__, None, None, None)
        self.kelvo = Kelvo(self.desktop, self.readings, self.alarm_dat)
        self.addCleanup(self.kelvo.cleanup)
        self.kelvo.start()


class SharedDesktopTest(unittest.TestCase):
    """Tests that share one desktop, with host, and start their own copies of Kelvo
    in it."""

    host = IceWM
    session_bus = False

    @classmethod
    def setUpClass(cls):
        if not KELVO:
            raise unittest.SkipTest("KELVO_SCRIPTED is not set")
        cls.desktop = Desktop(host=cls.host, session_bus=cls.session_bus).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.__exit__(None, None, None)
