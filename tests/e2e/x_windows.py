"""The tests' one way to ask an X server about its windows: a connection of their
own through xcb (Debian's python3-xcffib), without a process for each question.
Input (pointer and keys) goes through xdotool."""

import struct

import xcffib
import xcffib.xproto as xproto

# What xwininfo calls the map states, as the tests compare them.
MAP_STATES = {xproto.MapState.Unmapped: "IsUnMapped", xproto.MapState.Unviewable: "IsUnviewable",
              xproto.MapState.Viewable: "IsViewable"}
WM_STATES = {0: "Withdrawn", 1: "Normal", 3: "Iconic"}


class XConnection:
    """A connection to the X server of display. When the server goes away the
    connection breaks and every question gets no answer; the test goes on (Xlib
    would end the process)."""

    def __init__(self, display):
        try:
            self.connection = xcffib.connect(display=display)
        except xcffib.ConnectionException:
            raise ConnectionError("cannot open display " + display) from None
        self.core = self.connection.core
        self.root = self.connection.get_setup().roots[0].root
        self.atoms = {}
        self.atom_names = {}
        self.grabbed = False

    def close(self):
        if self.connection:
            self.connection.disconnect()
            self.connection = None

    def ask(self, request, *arguments):
        """The reply to a core request, None when the window is gone or the
        server is."""
        if not self.connection:
            return None
        try:
            return getattr(self.core, request)(*arguments).reply()
        except xcffib.XcffibException:
            return None

    def atom(self, name):
        if name not in self.atoms:
            reply = self.ask("InternAtom", False, len(name), name)
            if not reply:
                return 0
            self.atoms[name] = reply.atom
            self.atom_names[reply.atom] = name
        return self.atoms[name]

    def atom_name(self, atom):
        if atom not in self.atom_names:
            reply = self.ask("GetAtomName", atom)
            if not reply:
                return None
            self.atom_names[atom] = reply.name.buf().decode()
        return self.atom_names[atom]

    def selection_owner(self, name):
        reply = self.ask("GetSelectionOwner", self.atom(name))
        return reply.owner if reply else 0

    def tree(self, window):
        """The window's parent and children, bottom to top."""
        reply = self.ask("QueryTree", window)
        return (reply.parent, list(reply.children)) if reply else (0, [])

    def windows(self):
        """Every window below the root with its parent, each before its children."""
        stack = [(child, self.root) for child in reversed(self.tree(self.root)[1])]
        while stack:
            window, parent = stack.pop()
            yield window, parent
            stack.extend((child, window) for child in reversed(self.tree(window)[1]))

    def property(self, window, name):
        """A property's value: a list of numbers for 32-bit ones, else bytes; None
        when the window has no such property."""
        reply = self.ask("GetProperty", False, window, self.atom(name), xproto.GetPropertyType.Any,
                         0, 1024)
        if not reply or reply.type == 0:
            return None
        data = reply.value.buf()
        if reply.format == 32:
            return list(struct.unpack("=%dI" % (len(data) // 4), data))
        return bytes(data)

    def atoms_of(self, window, name):
        """The names in an atom list property (_NET_WM_STATE, _NET_WM_WINDOW_TYPE)."""
        return [self.atom_name(atom) for atom in self.property(window, name) or []]

    def names(self, window):
        """The window's titles: WM_NAME and _NET_WM_NAME, as text."""
        return [value.decode(errors="replace") for value in
                (self.property(window, "WM_NAME"), self.property(window, "_NET_WM_NAME")) if value]

    def attributes(self, window):
        return self.ask("GetWindowAttributes", window)

    def map_state(self, window):
        """"IsViewable", "IsUnviewable" or "IsUnMapped"; None for no such window."""
        attributes = self.attributes(window)
        return MAP_STATES[attributes.map_state] if attributes else None

    def wm_state(self, window):
        """What the window manager made of the window: "Normal", "Iconic",
        "Withdrawn", or None while it has not taken it."""
        value = self.property(window, "WM_STATE")
        return WM_STATES.get(value[0]) if value else None

    def geometry(self, window):
        """The window's place on the screen and size: x, y, width, height."""
        size = self.ask("GetGeometry", window)
        place = size and self.ask("TranslateCoordinates", window, self.root, 0, 0)
        return (place.dst_x, place.dst_y, size.width, size.height) if place else None

    def centre(self, window):
        """The window's centre in screen coordinates."""
        geometry = self.geometry(window)
        if not geometry:
            return None
        x, y, width, height = geometry
        return x + width // 2, y + height // 2

    def input_focus(self):
        reply = self.ask("GetInputFocus")
        return reply.focus if reply else 0

    def active_and_stacking(self):
        """What the window manager says on the root: the active window and the
        managed windows from bottom to top."""
        active = self.property(self.root, "_NET_ACTIVE_WINDOW")
        return (active[0] if active else None,
                self.property(self.root, "_NET_CLIENT_LIST_STACKING") or [])

    def find(self, pid=None, name=None, wm_class=None, viewable=False):
        """The windows of a program (its _NET_WM_PID), with a title that contains
        name, of a WM_CLASS, viewable only if asked: all that match, in the
        order of the tree."""
        found = []
        for window, _ in self.windows():
            if pid is not None and self.property(window, "_NET_WM_PID") != [pid]:
                continue
            if name is not None and not any(name in title for title in self.names(window)):
                continue
            if wm_class is not None:
                names = self.property(window, "WM_CLASS")
                if not names or wm_class.encode() not in names.split(b"\0"):
                    continue
            if viewable and self.map_state(window) != "IsViewable":
                continue
            found.append(window)
        return found

    def viewable(self):
        """Every viewable window."""
        return {window for window, _ in self.windows() if self.map_state(window) == "IsViewable"}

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
            if attributes is None or attributes.map_state != xproto.MapState.Viewable:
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
        for window in [self.root] + self.tree(self.root)[1]:
            self.core.ChangeWindowAttributes(window, xproto.CW.EventMask,
                                             [xproto.EventMask.FocusChange])
        # After a round trip every event from before has come in: drop them.
        self.input_focus()
        self.keyboard_grabbed()
        self.grabbed = False

    def keyboard_grabbed(self):
        """True once a keyboard grab has been seen since watch_for_keyboard_grab."""
        while self.connection:
            try:
                event = self.connection.poll_for_event()
            except xcffib.ConnectionException:
                break
            except xcffib.XcffibException:
                continue  # an error of a request without a reply: a window gone
            if event is None:
                break
            if isinstance(event, (xproto.FocusInEvent, xproto.FocusOutEvent)) and \
                    event.mode == xproto.NotifyMode.Grab:
                self.grabbed = True
        return self.grabbed
