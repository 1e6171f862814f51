"""What a screen reader sees of a program, over AT-SPI (Debian's python3-pyatspi,
which belongs to Debian's own interpreter). Run with the desktop's environment.

  atspi.py tree PID     prints the accessible tree of the program as JSON
  atspi.py values PID   prints "ready", then one JSON line per value change
"""

import json
import sys

import pyatspi
from gi.repository import GLib


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


# Names of the same role that newer AT-SPI libraries give (Debian 13's says
# "button" for a push button); the tests speak the older ones.
ROLE_NAMES = {"button": "push button"}


def role_of(accessible):
    name = accessible.getRoleName()
    return ROLE_NAMES.get(name, name)


def value_of(accessible):
    try:
        value = accessible.queryValue()
    except NotImplementedError:
        return None
    return {"current": value.currentValue, "minimum": value.minimumValue,
            "maximum": value.maximumValue}


def node(accessible):
    states = accessible.getState()
    entry = {"role": role_of(accessible), "name": accessible.name,
             "description": accessible.description,
             "showing": states.contains(pyatspi.STATE_SHOWING),
             "focusable": states.contains(pyatspi.STATE_FOCUSABLE),
             "children": [node(child) for child in accessible if child is not None]}
    value = value_of(accessible)
    if value is not None:
        entry["value"] = value
    return entry


def tree(pid):
    app = application(pid)
    print(json.dumps(node(app) if app is not None else None))


def values(pid):
    def changed(event):
        if event.host_application is None or event.host_application.get_process_id() != pid:
            return
        print(json.dumps({"name": event.source.name, "role": role_of(event.source),
                          "value": value_of(event.source)}), flush=True)

    pyatspi.Registry.registerEventListener(changed, "object:property-change:accessible-value")
    # Registered once the main loop runs; the registry tells the program then.
    GLib.idle_add(lambda: print("ready", flush=True) and False)
    pyatspi.Registry.start()


if __name__ == "__main__":
    {"tree": tree, "values": values}[sys.argv[1]](int(sys.argv[2]))
