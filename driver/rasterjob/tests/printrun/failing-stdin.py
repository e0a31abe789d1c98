#!/usr/bin/env python3
"""Runs a command whose standard input fails in the middle of the data.

  failing-stdin.py INPUT WATCHED-FOLDER -- COMMAND [ARG ...]

The command reads a TCP connection: the peer sends the bytes of INPUT, waits
until a file in WATCHED-FOLDER holds them all (the command's copy of its
input), then resets the connection, so that the command's next read fails
(ECONNRESET). Exits with the command's status; 125 when the copy never
appeared within 60 s (the command is killed then).
"""
import os
import socket
import struct
import subprocess
import sys
import time

data = open(sys.argv[1], "rb").read()
watched = sys.argv[2]
command = sys.argv[sys.argv.index("--") + 1:]

listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(1)
reader = socket.create_connection(listener.getsockname())
peer, _ = listener.accept()
listener.close()
peer.sendall(data)
job = subprocess.Popen(command, stdin=reader.fileno())
reader.close()


def copied():
    for name in os.listdir(watched):
        try:
            if os.path.getsize(os.path.join(watched, name)) >= len(data):
                return True
        except OSError:
            pass
    return False


deadline = time.monotonic() + 60
while not copied():
    if time.monotonic() > deadline or job.poll() is not None:
        peer.close()
        if job.poll() is None:
            job.kill()
        job.wait()
        sys.exit(125)
    time.sleep(0.02)
peer.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
peer.close()
sys.exit(job.wait())
