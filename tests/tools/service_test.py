"""zorval-tides serve and mqtt as services: readiness told to the service manager (sd_notify's
datagrams on $NOTIFY_SOCKET: READY=1 once serving or publishing, STOPPING=1 on SIGTERM), the
settings file (its sections, the command line winning, its refusals), and the units' hardening
by systemd-analyze security.
    service_test.py BUILD_DIR SOURCE_DIR"""
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import unittest

BUILD, SOURCE = sys.argv[1], sys.argv[2]
TIDES = os.path.join(BUILD, "zorval-tides")
DATA = os.path.join(SOURCE, "data")
WAIT = 60  # seconds at most for any one thing the program says; it says it at once when well


class Notified:
    """A datagram socket standing for the service manager, and the program run with it."""

    def __init__(self, arguments, ignore=()):
        self.folder = tempfile.mkdtemp()
        self.path = os.path.join(self.folder, "notify")
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.socket.bind(self.path)
        self.socket.settimeout(WAIT)
        env = dict(os.environ, NOTIFY_SOCKET=self.path)
        def ignored():
            for number in ignore:
                signal.signal(number, signal.SIG_IGN)
        self.process = subprocess.Popen([TIDES, *arguments], env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, preexec_fn=ignored)

    def masks(self):
        """The process's signal masks of /proc/PID/status (SigIgn and SigCgt, the process's;
        SigBlk, its main thread's: workers may block everything), as sets of signal numbers."""
        found = {}
        with open("/proc/%d/status" % self.process.pid) as f:
            for line in f:
                name, _, value = line.partition(":")
                if name in ("SigIgn", "SigCgt", "SigBlk"):
                    bits = int(value.strip(), 16)
                    found[name] = {n for n in range(1, 65) if bits >> (n - 1) & 1}
        return found

    def message(self):
        return self.socket.recv(4096).decode()

    def message_and_sender(self):
        """A message and the process id the kernel says sent it (the service manager's
        NotifyAccess=main takes only the process it started)."""
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_PASSCRED, 1)
        data, ancillary, _, _ = self.socket.recvmsg(4096, socket.CMSG_SPACE(12))
        pids = [struct.unpack("i", d[:4])[0] for level, kind, d in ancillary
                if level == socket.SOL_SOCKET and kind == socket.SCM_CREDENTIALS]
        return data.decode(), pids[0] if pids else None

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        return self.process.communicate(timeout=WAIT)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.communicate()
        self.socket.close()
        shutil.rmtree(self.folder)


class Readiness(unittest.TestCase):
    def test_serve_is_ready_once_it_listens_and_tells_its_stop(self):
        run = Notified(["serve", "--data", DATA, "--listen", "127.0.0.1:0"])
        try:
            ready = run.message()
            self.assertTrue(ready.startswith("READY=1\nSTATUS=serving http://127.0.0.1:"), ready)
            port = int(ready.rsplit(":", 1)[1].rstrip("/"))
            with socket.create_connection(("127.0.0.1", port), timeout=WAIT) as c:  # it listens when it says so
                c.sendall(b"GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
                self.assertIn(b" 200 ", c.recv(4096))
            run.process.send_signal(signal.SIGTERM)
            self.assertEqual(run.message(), "STOPPING=1\nSTATUS=stopping")
            run.process.communicate(timeout=WAIT)
            self.assertEqual(run.process.returncode, 0)
        finally:
            run.close()

    def test_mqtt_is_ready_once_its_stations_are_known(self):
        # No broker on the port: the publisher keeps trying; its stations are ready all the same.
        # The publisher, a program of its own run in zorval-tides' place, tells it from the same
        # process.
        run = Notified(["mqtt", "--data", DATA, "--id", "noaa/9447130", "--broker", "127.0.0.1:9"])
        try:
            self.assertEqual(run.message_and_sender(),
                             ("READY=1\nSTATUS=publishing 1 stations to 127.0.0.1:9", run.process.pid))
            run.stop()
        finally:
            run.close()

    def test_a_signal_ignored_at_start_stays_ignored(self):
        # As a job started in the background (SIGINT ignored) or under nohup (SIGHUP): once ready,
        # neither is caught (the server) or held for a signal descriptor (the publisher, which
        # takes its signals so: blocked, they would wait for it); SIGTERM is, and still stops it.
        cases = [(["serve", "--data", DATA, "--listen", "127.0.0.1:0"], "SigCgt"),
                 (["mqtt", "--data", DATA, "--id", "noaa/9447130", "--broker", "127.0.0.1:9"], "SigBlk")]
        for arguments, taken in cases:
            run = Notified(arguments, ignore=(signal.SIGINT, signal.SIGHUP))
            try:
                self.assertTrue(run.message().startswith("READY=1"), arguments)
                masks = run.masks()
                self.assertLessEqual({signal.SIGINT, signal.SIGHUP}, masks["SigIgn"], arguments)
                self.assertFalse({signal.SIGINT, signal.SIGHUP} & (masks["SigCgt"] | masks[taken]), (arguments, masks))
                self.assertIn(signal.SIGTERM, masks[taken], arguments)
                run.process.send_signal(signal.SIGINT)
                run.process.send_signal(signal.SIGTERM)
                run.process.communicate(timeout=WAIT)
                self.assertEqual(run.process.returncode, 0, arguments)
            finally:
                run.close()

    def test_without_a_manager_nothing_is_told(self):
        env = {k: v for k, v in os.environ.items() if k != "NOTIFY_SOCKET"}
        r = subprocess.run([TIDES, "search", "--data", DATA, "dakar"], env=env, capture_output=True, text=True, timeout=WAIT)
        self.assertEqual(r.returncode, 0, r.stderr)


class Settings(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.folder)

    def settings(self, text):
        path = os.path.join(self.folder, "zorval-tides.conf")
        with open(path, "w") as f:
            f.write(text)
        return path

    def first_line(self, arguments):
        """The first line serve writes, then SIGTERM; or its error."""
        p = subprocess.Popen([TIDES, *arguments], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = p.stdout.readline()
        if p.poll() is None:
            p.send_signal(signal.SIGTERM)
        out, err = p.communicate(timeout=WAIT)
        return line or err

    def test_a_section_sets_its_commands_options_and_the_command_line_wins(self):
        path = self.settings('# the service\n[serve]\nlisten = "127.0.0.1:0"\ndata = "%s"\n'
                             'allow-host = ["a.example", "b.example"]\n[mqtt]\nbroker = "b:1883"\n' % DATA)
        self.assertRegex(self.first_line(["--config", path, "serve"]), r"^serving http://127\.0\.0\.1:\d+/$")
        self.assertRegex(self.first_line(["--config", path, "serve", "--listen", "localhost:0"]), r"^serving http://localhost:\d+/$")
        # --data before the command or after it wins over the section's.
        bad = self.settings('[serve]\nlisten = "127.0.0.1:0"\ndata = "/nonexistent"\n')
        for arguments in (["--config", bad, "--data", DATA, "serve"], ["--config", bad, "serve", "--data", DATA]):
            self.assertRegex(self.first_line(arguments), r"^serving http://127\.0\.0\.1:\d+/$", arguments)
        self.assertNotRegex(self.first_line(["--config", bad, "serve"]), r"^serving")

    def test_keys_it_may_not_set_are_refused_by_name(self):
        cases = [
            ("data = /x\n", "data: This option is not allowed in a configuration file"),
            ("[predict]\ndays = 3\n", "predict.days: This option is not allowed in a configuration file"),
            ("[serve]\nlistn = 3\n", "INI was not able to parse serve.listn"),
        ]
        for text, message in cases:
            r = subprocess.run([TIDES, "--config", self.settings(text), "serve"], capture_output=True, text=True, timeout=WAIT)
            self.assertEqual(r.returncode, 2, text)
            self.assertIn(message, r.stderr, text)
            self.assertEqual(r.stderr.count("\n"), 1, r.stderr)
        r = subprocess.run([TIDES, "--config", os.path.join(self.folder, "none.conf"), "serve"], capture_output=True, text=True)
        self.assertEqual(r.returncode, 2)
        self.assertIn("none.conf was not readable", r.stderr)

    def test_the_delivered_settings_file_is_read_as_it_is(self):
        shipped = os.path.join(SOURCE, "tools/tides/systemd/zorval-tides.conf")
        with open(shipped) as f:
            text = f.read().replace('# listen = "127.0.0.1:8080"', 'listen = "127.0.0.1:0"')
        self.assertRegex(self.first_line(["--config", self.settings(text), "serve", "--data", DATA]),
                         r"^serving http://127\.0\.0\.1:\d+/$")


@unittest.skipUnless(shutil.which("systemd-analyze"), "systemd-analyze is not installed")
class Units(unittest.TestCase):
    def test_each_unit_is_hardened(self):
        for unit in ("zorval-tides.service", "zorval-tides-mqtt.service"):
            path = os.path.join(BUILD, "tools/tides", unit)
            with open(path) as f:
                text = f.read()
            for line in ("Type=notify", "DynamicUser=yes", "ProtectSystem=strict", "NoNewPrivileges=yes", "PrivateTmp=yes"):
                self.assertIn("\n" + line + "\n", text, unit)
            # Exposure from 0 (everything locked) to 10 (in tenths for --threshold); these units score about 1.2.
            r = subprocess.run(["systemd-analyze", "security", "--offline=true", "--threshold=20", path],
                               capture_output=True, text=True)
            self.assertEqual(r.returncode, 0, r.stdout[-600:] + r.stderr)
            self.assertIn("Overall exposure level for " + unit, r.stdout)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
