#!/usr/bin/env python3
"""Three zorval-tides servers behind Debian's haproxy on loopback ports, loaded by wrk.

  serve_replicas.py PROGRAM DATA

haproxy checks each server's /api/ready every 100 ms and retries a request that found a
connection refused or closed on another server. Three runs of wrk (16 connections, 3 s each):
  steady   nothing happens;
  kill     one server is killed (SIGKILL) 1 s in: at most what it had in flight may fail;
  drain    another is stopped (SIGTERM) 1 s in, drains, and is started again on its port:
           nothing may fail.
Prints the requests, errors (socket errors and answers other than 200) and p99 of each run, as
a table. Exit 77 (skipped) without haproxy or wrk.
"""
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

PROGRAM, DATA = sys.argv[1], sys.argv[2]
HAPROXY = shutil.which("haproxy") or ("/usr/sbin/haproxy" if os.path.exists("/usr/sbin/haproxy") else None)
WRK = shutil.which("wrk")
if HAPROXY is None or WRK is None:
    print("haproxy and wrk (Debian) are needed; skipped")
    sys.exit(77)

CONNECTIONS = 16
SECONDS = 3
PATH = "/api/extremes?id=noaa%2F8724580&from=2027-01-01&days=7"
work = tempfile.mkdtemp(prefix="zorval-replicas-")
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAILED: " + message)


def start_server(port=0):
    server = subprocess.Popen([PROGRAM, "serve", "--listen", f"127.0.0.1:{port}", "--data", DATA],
                              stdout=subprocess.PIPE, text=True)
    line = server.stdout.readline()  # "serving http://127.0.0.1:PORT/", once it listens
    match = re.search(r":(\d+)/$", line.strip())
    if not match:
        raise SystemExit(f"the server did not start: {line!r}")
    return server, int(match.group(1))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def stats():
    """Each server's state as haproxy sees it (UP, DOWN, ...), from its stats socket."""
    with socket.socket(socket.AF_UNIX) as s:
        s.connect(os.path.join(work, "stats.sock"))
        s.sendall(b"show stat\n")
        data = b""
        while chunk := s.recv(65536):
            data += chunk
    states = {}
    for line in data.decode().splitlines():
        fields = line.split(",")
        if len(fields) > 17 and fields[0] == "zorval" and fields[1] not in ("BACKEND", "FRONTEND"):
            states[fields[1]] = fields[17]
    return states


def wait_for(condition, what, limit=30):
    """Waits for what haproxy's stats say (each look is a read of the stats socket)."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        try:
            if condition(stats()):
                return
        except OSError:
            pass
        time.sleep(0.02)
    raise SystemExit(f"haproxy did not see {what}: {stats()}")


servers = {}
ports = {}
for name in ("a", "b", "c"):
    servers[name], ports[name] = start_server()
front = free_port()
config = os.path.join(work, "haproxy.cfg")
with open(config, "w") as f:
    f.write(f"""global
    stats socket {work}/stats.sock mode 600 level admin
    maxconn 2000
defaults
    mode http
    timeout connect 1s
    timeout client 10s
    timeout server 10s
    retries 3
    option redispatch 1
    retry-on all-retryable-errors
frontend web
    bind 127.0.0.1:{front}
    default_backend zorval
backend zorval
    balance roundrobin
    option httpchk GET /api/ready
    http-check expect status 200
    default-server check inter 100ms fall 1 rise 1
""" + "".join(f"    server {n} 127.0.0.1:{p}\n" for n, p in ports.items()))
proxy = subprocess.Popen([HAPROXY, "-db", "-f", config], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)

script = os.path.join(work, "count.lua")
with open(script, "w") as f:
    f.write("""done = function(summary, latency, requests)
  local e = summary.errors
  io.write(string.format("RESULT %d %d %d %.3f\\n", summary.requests, e.connect + e.read + e.write + e.timeout,
    e.status, latency:percentile(99) / 1000))
end
""")


def load(event=None):
    """A run of wrk; `event` is called 1 s in, beside it. Requests, socket errors, not-200s, p99 ms."""
    run = subprocess.Popen([WRK, "-t", "2", "-c", str(CONNECTIONS), "-d", f"{SECONDS}s", "-s", script,
                            f"http://127.0.0.1:{front}{PATH}"], stdout=subprocess.PIPE, text=True)
    thread = None
    if event:
        timer = threading.Timer(1.0, event)
        timer.start()
        thread = timer
    out, _ = run.communicate()
    if thread:
        thread.join()
    match = re.search(r"RESULT (\d+) (\d+) (\d+) ([\d.]+)", out)
    if not match:
        raise SystemExit("wrk gave no result:\n" + out)
    return int(match.group(1)), int(match.group(2)), int(match.group(3)), float(match.group(4))


rows = []
try:
    wait_for(lambda s: len(s) == 3 and all(v == "UP" for v in s.values()), "three servers up")

    requests, socket_errors, not_ok, p99 = load()
    rows.append(("steady", requests, socket_errors + not_ok, p99))
    check(socket_errors + not_ok == 0, f"steady: {socket_errors} socket errors, {not_ok} not 200")

    def kill_a():
        servers["a"].send_signal(signal.SIGKILL)
        servers["a"].wait()

    requests, socket_errors, not_ok, p99 = load(kill_a)
    rows.append(("kill a (SIGKILL)", requests, socket_errors + not_ok, p99))
    # At most what was in flight on that server: no more than wrk's connections.
    check(socket_errors + not_ok <= CONNECTIONS, f"kill: {socket_errors + not_ok} failed, more than {CONNECTIONS} in flight")
    wait_for(lambda s: s.get("a", "").startswith("DOWN"), "a down")

    drained = {}

    def restart_b():
        servers["b"].send_signal(signal.SIGTERM)
        drained["status"] = servers["b"].wait()
        servers["b"], _ = start_server(ports["b"])

    requests, socket_errors, not_ok, p99 = load(restart_b)
    rows.append(("drain b (SIGTERM, restart)", requests, socket_errors + not_ok, p99))
    check(drained.get("status") == 0, f"the drained server's status: {drained.get('status')}")
    check(socket_errors + not_ok == 0, f"drain: {socket_errors} socket errors, {not_ok} not 200")
    wait_for(lambda s: s.get("b") == "UP", "b up again")
    check(all(r[1] > 0 for r in rows), "a run without requests")
finally:
    proxy.send_signal(signal.SIGTERM)
    proxy.wait()
    for server in servers.values():
        if server.poll() is None:
            server.send_signal(signal.SIGTERM)
            server.wait()
    shutil.rmtree(work, ignore_errors=True)

print(f"{'event':28} {'requests':>9} {'errors':>7} {'p99 ms':>8}")
for event, requests, errors, p99 in rows:
    print(f"{event:28} {requests:>9} {errors:>7} {p99:>8.2f}")
sys.exit(1 if failures else 0)
