#!/usr/bin/env python3
"""An SNMP agent's address that answers late: takes requests on LISTEN (an
address, port 161), hands them to the agent at TARGET (address:port) and
sends each answer back after the next delay of DELAYS (milliseconds, a
comma-separated list used in turn). Each request is counted as a line in
LOG.
  snmp-delay-relay.py LISTEN TARGET DELAYS LOG"""
import heapq
import itertools
import select
import socket
import sys
import time

listen, target, delays, log = sys.argv[1:5]
host, port = target.rsplit(":", 1)
target = (host, int(port))
delays = itertools.cycle(int(d) / 1000.0 for d in delays.split(","))
front = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
front.bind((listen, 161))
pending = {}  # back socket -> client address
due = []      # (time, order, client, data)
order = itertools.count()
with open(log, "a") as counted:
    while True:
        wait = max(0.0, due[0][0] - time.monotonic()) if due else None
        ready, _, _ = select.select([front, *pending], [], [], wait)
        for sock in ready:
            if sock is front:
                data, client = front.recvfrom(65535)
                counted.write("request\n")
                counted.flush()
                back = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                back.sendto(data, target)
                pending[back] = (client, next(delays))
            else:
                data = sock.recv(65535)
                client, delay = pending.pop(sock)
                sock.close()
                heapq.heappush(due, (time.monotonic() + delay, next(order), client, data))
        while due and due[0][0] <= time.monotonic():
            _, _, client, data = heapq.heappop(due)
            front.sendto(data, client)
