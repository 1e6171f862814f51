"""A stand-in for a server that hangs: it listens on a Unix socket, takes every
connection and never says a word. Prints "ready" once it listens and
"accepted" for each connection it took.

    silent_server.py PATH"""

import os
import signal
import socket
import sys


def main():
    path = sys.argv[1]
    # Ended, it takes its socket with it.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(64)
    print("ready", flush=True)
    held = []
    try:
        while True:
            connection, _ = server.accept()
            held.append(connection)
            print("accepted", flush=True)
    finally:
        os.unlink(path)


if __name__ == "__main__":
    main()
