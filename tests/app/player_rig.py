"""A private copy of quorbel.exe for start-up tests: its own folder (quorbel.ini and
default.m3u live beside the exe), tones of one frequency per file, the recording of the
sink, and the player window seen through winprobe."""
import array
import configparser
import os
import subprocess
import time
import wave

import quorbel_e2e as q

PLAYER_CLASS = "Quorbel"
WINDOW_WAIT_MS = 30000


def make_tone(path, freq, seconds, rate=44100):
    subprocess.run(["sox", "-n", "-r", str(rate), "-b", "16", "-c", "2", path, "synth", str(seconds),
                    "sine", str(freq), "vol", "0.5"], check=True)
    return path


def frequencies(path, window=0.1, floor=1000):
    """The frequency of each window of a recording by its zero crossings; None for quiet."""
    with wave.open(path, "rb") as w:
        rate = w.getframerate()
        data = w.readframes(w.getnframes())
    a = array.array("h")
    a.frombytes(data[: len(data) // 4 * 4])
    left = a[0::2]
    n = int(rate * window)
    out = []
    for start in range(0, len(left) - n, n):
        chunk = left[start:start + n]
        if max((abs(x) for x in chunk), default=0) < floor:
            out.append(None)
            continue
        crossings = sum(1 for i in range(1, n) if (chunk[i - 1] < 0) != (chunk[i] < 0))
        out.append(crossings / 2 / window)
    return out


def seconds_of(freqs, freq, window=0.1, tolerance=0.06):
    """How long the recording holds a tone of freq."""
    return sum(window for f in freqs if f is not None and abs(f - freq) <= freq * tolerance)


class Rig:
    """One folder, one copy of the exe; start() runs it with arguments and a trace."""

    def __init__(self, name, ini=None, m3u=None):
        self.exe = q.app_copy(name)
        self.dir = os.path.dirname(self.exe)
        self.name = name
        self.procs = []
        self.trace = os.path.join(self.dir, "trace.txt")
        settings = {"Misc": {"Outputmode": "0"}}  # the wave mapper, as every sound test uses
        for section, keys in (ini or {}).items():
            settings.setdefault(section, {}).update(keys)
        if ini is not False:
            self.write_ini(settings)
        if m3u is not None:
            self.write("default.m3u", m3u)

    def path(self, name):
        return os.path.join(self.dir, name)

    def winpath(self, name):
        return q.winpath(self.path(name))

    def write(self, name, text, mode="w"):
        with open(self.path(name), mode) as f:
            f.write(text)

    def write_ini(self, sections):
        lines = []
        for section, keys in sections.items():
            lines.append("[%s]" % section)
            lines += ["%s=%s" % kv for kv in keys.items()]
        self.write("quorbel.ini", "\r\n".join(lines) + "\r\n")

    def tone(self, name, freq, seconds=2):
        return make_tone(self.path(name), freq, seconds)

    def start(self, *args, env=None, log=None):
        e = {"QUORBEL_TRACE": q.winpath(self.trace)}
        e.update(env or {})
        # Numbered over the rig's whole life (tests reset procs between starts).
        self.starts = getattr(self, "starts", 0) + 1
        p = q.start(self.exe, [str(a) for a in args], log_name=log or "%s-%d.log" % (self.name, self.starts),
                    env=e, cwd=self.dir)
        self.procs.append(p)
        return p

    def run(self, *args, env=None, timeout=60):
        """A start that is expected to end by itself (a hand-off); its exit code."""
        p = self.start(*args, env=env)
        return q.signed_exit(p.wait(timeout=timeout))

    def wait_window(self, timeout_ms=WINDOW_WAIT_MS):
        rc, out = q.probe("window", PLAYER_CLASS, timeout_ms)
        return rc == 0

    def state(self):
        rc, out = q.probe("state", PLAYER_CLASS)
        values = {}
        for line in out.splitlines():
            if ":" in line:
                k, v = line.split(":", 1)
                values[k.strip()] = v.strip()
        return values

    def wait_state(self, want, timeout=30):
        """Polls until the window's state has these values."""
        end = time.time() + timeout
        got = {}
        while time.time() < end:
            got = self.state()
            if all(got.get(k) == v for k, v in want.items()):
                return got
            time.sleep(0.2)
        return got

    def close(self, proc=None, timeout=60):
        """Closes the player as its system menu would (the destroy handler runs); its code."""
        proc = proc or self.procs[0]
        q.probe("close", PLAYER_CLASS)
        return q.signed_exit(proc.wait(timeout=timeout))

    def exit_now(self, timeout=60):
        """Ends the running instance through a handed "-exitnow"; the first's exit code."""
        self.run("-exitnow")
        return q.signed_exit(self.procs[0].wait(timeout=timeout))

    def stop_all(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
                p.wait()

    def ini(self):
        c = configparser.ConfigParser(strict=False, interpolation=None)
        c.optionxform = str
        if os.path.exists(self.path("quorbel.ini")):
            c.read(self.path("quorbel.ini"), encoding="latin-1")
        return c

    def m3u(self):
        if not os.path.exists(self.path("default.m3u")):
            return None
        with open(self.path("default.m3u"), "rb") as f:
            return [l for l in f.read().decode("latin-1").split("\r\n") if l]

    def trace_lines(self):
        if not os.path.exists(self.trace):
            return []
        with open(self.trace, "rb") as f:
            return f.read().decode("latin-1").splitlines()

    def press(self, *keys):
        """Types keys on the player window as a user would, with the X keyboard focus on it."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Quorbel$"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.split()
        if not found:
            raise AssertionError("no mapped player window to type on")
        subprocess.run(["xdotool", "windowfocus", found[0]], check=True)
        time.sleep(0.2)
        for key in keys:
            subprocess.run(["xdotool", "key", key], check=True)
            time.sleep(0.1)

    def record(self, label):
        return q.Recorder(os.path.join(q.LOGS, "%s-%s.wav" % (self.name, label)))


def wait_for(predicate, timeout=30, step=0.2):
    end = time.time() + timeout
    while time.time() < end:
        if predicate():
            return True
        time.sleep(step)
    return predicate()
