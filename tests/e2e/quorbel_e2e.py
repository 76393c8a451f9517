"""Helpers for end-to-end tests: quorbel.exe and probes under Wine, recordings, screenshots.

Wine's output always goes to files in the harness's log folder: Wine's helper processes
inherit open pipes and would keep a waiting caller blocked.
"""
import os
import shutil
import signal
import subprocess
import time
import unittest
import wave

BUILD = os.environ.get("QUORBEL_BUILD", "")
FIXTURES = os.environ.get("QUORBEL_FIXTURES", "")
LOGS = os.environ.get("QUORBEL_LOGS", "/tmp")
SCREENS = os.environ.get("QUORBEL_SCREENS", "/tmp")
SINK = os.environ.get("QUORBEL_SINK", "")


def winpath(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def exe(name="quorbel.exe"):
    for sub in ("", "tests/tools"):
        p = os.path.join(BUILD, sub, name)
        if os.path.exists(p):
            return p
    raise FileNotFoundError(name)


def _log(name):
    os.makedirs(LOGS, exist_ok=True)
    return open(os.path.join(LOGS, name), "wb")


def start(path, args=(), log_name=None, env=None, cwd=None):
    """Starts a Windows program under Wine; returns the Popen."""
    log = _log(log_name or (os.path.basename(path) + ".log"))
    full_env = dict(os.environ)
    if env:
        full_env.update(env)
    return subprocess.Popen(["wine", path, *args], stdout=log, stderr=subprocess.STDOUT,
                            stdin=subprocess.DEVNULL, env=full_env, cwd=cwd)


def run(path, args=(), timeout=60, log_name=None, env=None, cwd=None):
    """Runs a Windows program to its end; returns (exit code as a signed 8-bit-wrapped int, log text)."""
    name = log_name or (os.path.basename(path) + ".log")
    p = start(path, args, name, env, cwd)
    try:
        rc = p.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
        raise
    with open(os.path.join(LOGS, name), "rb") as f:
        return rc, f.read().decode("latin-1")


def probe(*args, timeout=60):
    """Runs winprobe with the arguments; returns (exit code, its output)."""
    return run(exe("winprobe.exe"), [str(a) for a in args], timeout=timeout,
               log_name="winprobe-%d.log" % os.getpid())


def signed_exit(rc):
    """Wine hands back the low byte of the Windows exit code."""
    return rc - 256 if rc > 127 else rc


class Recorder:
    """Records the null sink's monitor while the block runs, as raw PCM with parec wrapped
    in a WAV file at the end: parecord's own WAV output loses most of a short recording
    when it is interrupted. The harness keeps a silent stream on the sink, so the monitor
    is already running when a recording starts."""

    RATE = 44100

    def __init__(self, path):
        self.path = path
        self.raw = path + ".raw"

    def __enter__(self):
        self.file = open(self.raw, "wb")
        self.proc = subprocess.Popen(
            ["parec", "--device=%s.monitor" % SINK, "--rate=%d" % self.RATE, "--channels=2",
             "--format=s16le", "--latency-msec=20"], stdout=self.file, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        return self

    def __exit__(self, *exc):
        time.sleep(0.5)  # the sink's own latency
        self.proc.send_signal(signal.SIGINT)
        try:
            self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.file.close()
        with open(self.raw, "rb") as f, wave.open(self.path, "wb") as w:
            w.setnchannels(2)
            w.setsampwidth(2)
            w.setframerate(self.RATE)
            w.writeframes(f.read())
        os.remove(self.raw)


def peak_level(path):
    """Largest absolute 16-bit sample in a recording."""
    with wave.open(path, "rb") as w:
        data = w.readframes(w.getnframes())
    import array
    a = array.array("h")
    a.frombytes(data[: len(data) // 2 * 2])
    return max((abs(x) for x in a), default=0)


def screenshot(name):
    path = os.path.join(SCREENS, name)
    os.makedirs(SCREENS, exist_ok=True)
    subprocess.run(["import", "-window", "root", path], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return path


def app_copy(tmp_name):
    """A private folder holding quorbel.exe, so that its settings file stays apart."""
    d = os.path.join(BUILD, "e2e", tmp_name)
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    shutil.copy(exe(), d)
    return os.path.join(d, "quorbel.exe")


main = unittest.main
