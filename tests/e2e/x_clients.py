"""Bare X connections a test holds open to take a server's client slots."""

import socket
import struct


def connect(display):
    """A connection to the local display ":N", or None when the server refuses it."""
    number = display.lstrip(":").split(".")[0]
    client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    client.connect("/tmp/.X11-unix/X" + number)
    # The connection setup: byte order, protocol 11.0, no authorisation.
    try:
        client.sendall(struct.pack("<BxHHHHxx", ord("l"), 11, 0, 0, 0))
        answer = client.recv(1)
    except ConnectionError:
        # A full server may close the connection before it has read the setup.
        answer = b""
    if answer != b"\x01":
        client.close()
        return None
    return client


def fill(display):
    """Takes every free client slot of the display; the connections taken."""
    taken = []
    while True:
        client = connect(display)
        if client is None:
            return taken
        taken.append(client)
