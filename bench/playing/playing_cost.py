"""What playing costs, measured from outside under the benchmark harness (Xvfb, the
PulseAudio null sink, a persistent wineserver), each subject beside its anchors in one run:

- CPU time and wakeups while a 60 s VBR MP3 plays (tagged so that its title scrolls):
  quorbel.exe with its window shown, hidden in the tray, and shown with the tray disc
  still (-icon), the DirectSound floor program (the same file decoded to PCM
  beforehand, the same buffer and cadence, nothing else) and mpg123 on the same sink;
  each as its own process and as the whole machine above idle (every process of the
  harness: the player, wineserver, Wine's explorer with its tray window, PulseAudio, Xvfb);
- per thread of the subject: CPU and wakeups (voluntary context switches) a second;
- launch to first sound at the sink: quorbel.exe with the file, the floor program with its
  PCM, and beside them the minimal program's start (launch until its window is mapped);
- the shipped exe's size and sections.

Run by `./quorbel.sh bench` (which sets up the harness); usage: playing_cost.py BUILD_DIR."""
import glob
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time

from mutagen.id3 import ID3, TIT2, TPE1
from Xlib import X, display

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
WIN = os.path.join(BUILD, "win")
WORK = os.path.join(BUILD, "bench", "playing")
FIXTURE = os.path.join(BUILD, "fixtures", "bench-60s.mp3")
MP3 = os.path.join(WORK, "playing.mp3")  # the fixture with tags whose title scrolls
SINK = os.environ.get("QUORBEL_SINK", "quorbel_null")
HARNESS = os.environ["QUORBEL_HARNESS"]
WARM_UP_S = 4      # the subject has started playing and settled
MEASURE_S = 20     # each subject's window (the file is 60 s long)
START_ROUNDS = int(os.environ.get("QUORBEL_START_ROUNDS", "7"))   # launches of each kind for the start-up medians
PLAYER_TITLE = "Quorbel"


def winpath(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


# --- what the harness's processes spend ---------------------------------------------------

def harness_pids():
    """Every live process started inside this harness (they carry its environment), this
    measuring script and its children aside."""
    mark = ("QUORBEL_HARNESS=" + HARNESS).encode()
    pids = []
    for d in glob.glob("/proc/[0-9]*"):
        if int(os.path.basename(d)) == os.getpid():
            continue
        try:
            with open(d + "/environ", "rb") as f:
                if mark in f.read().split(b"\0"):
                    pids.append(int(os.path.basename(d)))
        except OSError:
            pass
    return pids


def read(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return ""


def comm(pid):
    return read("/proc/%d/comm" % pid).strip()


def threads(pid):
    """{tid: (name, cpu ns, voluntary switches, involuntary switches)} of one process."""
    out = {}
    for t in glob.glob("/proc/%d/task/[0-9]*" % pid):
        sched = read(t + "/schedstat").split()
        status = dict(l.split(":", 1) for l in read(t + "/status").splitlines() if ":" in l)
        if not sched or "voluntary_ctxt_switches" not in status:
            continue
        out[int(os.path.basename(t))] = (read(t + "/comm").strip(), int(sched[0]),
                                         int(status["voluntary_ctxt_switches"]),
                                         int(status["nonvoluntary_ctxt_switches"]))
    return out


def snapshot():
    return {pid: (comm(pid), threads(pid)) for pid in harness_pids()}


SUBJECTS = ("quorbel.exe", "dsound_floor.ex", "mpg123")  # as the kernel keeps names: 15 characters


def group(name):
    """The part of the machine a process counts under."""
    if name in SUBJECTS:
        return "subject"
    if name.startswith("wineserver"):
        return "wineserver"
    if name in ("explorer.exe", "pulseaudio", "Xvfb"):
        return name
    if name.endswith(".exe"):
        return "other Wine processes"
    return "other (the sink's keeper, the recorder)"


def spent(before, after, seconds):
    """Percent of a core by group, and the subject's threads' (cpu %, wakeups/s, switches/s)."""
    groups, subject = {}, {}
    for pid, (name, ts) in after.items():
        old = before.get(pid, (name, {}))[1]
        g = group(name)
        for tid, (tname, ns, vol, invol) in ts.items():
            o = old.get(tid, (tname, 0, 0, 0))
            cpu = (ns - o[1]) / 1e9 / seconds * 100
            groups[g] = groups.get(g, 0.0) + cpu
            if g == "subject":
                label = "main" if tid == pid else tname
                subject[tid] = (label, cpu, (vol - o[2]) / seconds, (vol - o[2] + invol - o[3]) / seconds)
    return groups, subject


def measure(seconds):
    before = snapshot()
    t0 = time.monotonic()
    time.sleep(seconds)
    after = snapshot()
    return spent(before, after, time.monotonic() - t0)


# --- the subjects ---------------------------------------------------------------------------

def wine(exe, *args, cwd=None):
    log = open(os.path.join(WORK, os.path.basename(exe) + ".log"), "ab")
    return subprocess.Popen(["wine", exe, *args], stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                            cwd=cwd or WORK)


def player_copy():
    exe = os.path.join(WORK, "quorbel.exe")
    shutil.copy(os.path.join(WIN, "quorbel.exe"), exe)
    for name in ("default.m3u", "quorbel.ini"):
        if os.path.exists(os.path.join(WORK, name)):
            os.remove(os.path.join(WORK, name))
    # DirectSound (the default output), the window clear of Wine's tray window in the corner.
    with open(os.path.join(WORK, "quorbel.ini"), "w") as f:
        f.write("[Misc]\r\nOutputmode=1\r\nWindowX=400\r\nWindowY=300\r\nTaskBar=0\r\nRotateIcon=1\r\n"
                "Scrolltitle=1\r\n")
    return exe


def end_player(exe, p):
    wine(exe, "-exitnow").wait(timeout=60)
    try:
        p.wait(timeout=30)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()


def stop(p):
    if p.poll() is None:
        p.kill()
        p.wait()


def subjects(exe, floor, pcm):
    """(label, start, end) for each subject of the CPU runs."""
    def quorbel(*opts):
        return lambda: wine(exe, *opts, winpath(MP3)), lambda p: end_player(exe, p)
    mpg123 = (lambda: subprocess.Popen(["mpg123", "-q", "-o", "pulse", MP3], stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL), stop)
    return [
        ("the DirectSound floor (dsound_floor.exe, the same PCM)", lambda: wine(floor, winpath(pcm)), stop),
        ("quorbel.exe, window shown", *quorbel()),
        ("quorbel.exe, hidden in the tray", *quorbel("-minimized")),
        ("quorbel.exe, window shown, the tray disc still (-icon)", *quorbel("-icon")),
        ("mpg123 -o pulse, the same file", *mpg123),
    ]


def show(label, groups, idle, threads_):
    whole = sum(groups.values()) - sum(idle.values())
    parts = ", ".join("%s %+.2f" % (g, groups.get(g, 0) - idle.get(g, 0)) for g in sorted(set(groups) | set(idle))
                      if g != "subject" and abs(groups.get(g, 0) - idle.get(g, 0)) >= 0.005)
    print("%s: own process %.2f %% of a core; whole machine above idle %.2f %% (%s)" %
          (label, groups.get("subject", 0), whole, parts))
    for tid, (name, cpu, wakes, switches) in sorted(threads_.items(), key=lambda kv: -kv[1][2]):
        if wakes >= 0.5 or cpu >= 0.01:
            print("    thread %-16s %6.2f %% %7.1f wakeups/s %7.1f switches/s" % (name, cpu, wakes, switches))
    total = sum(w for _, _, w, _ in threads_.values())
    print("    all threads: %.1f wakeups/s, %.1f context switches/s" %
          (total, sum(s for _, _, _, s in threads_.values())))
    return whole


# --- launch to first sound ------------------------------------------------------------------

class Recorder:
    """The sink's monitor, read in 5 ms pieces; the first loud piece's arrival after `mark`."""
    PIECE = 44100 * 4 // 200

    def __init__(self):
        self.p = subprocess.Popen(["parec", "--device=%s.monitor" % SINK, "--raw", "--rate=44100", "--channels=2",
                                   "--format=s16le", "--latency-msec=5"], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL)
        self.mark = None
        self.heard = None
        self.running = threading.Event()
        threading.Thread(target=self.read, daemon=True).start()
        self.running.wait(10)

    def read(self):
        while True:
            data = self.p.stdout.read(self.PIECE)
            if not data:
                return
            self.running.set()
            now = time.monotonic()
            if self.mark is not None and self.heard is None:
                samples = memoryview(data[: len(data) // 2 * 2]).cast("h")
                if max(map(abs, samples), default=0) > 256:
                    self.heard = now

    def arm(self):
        self.heard = None
        self.mark = time.monotonic()
        return self.mark

    def wait(self, timeout=10):
        end = time.monotonic() + timeout
        while self.heard is None and time.monotonic() < end:
            time.sleep(0.005)
        return None if self.heard is None else (self.heard - self.mark) * 1000

    def close(self):
        self.p.kill()
        self.p.wait()


def quiet(seconds=0.5):
    time.sleep(seconds)


def window_mapped_ms(start, name, timeout=10):
    """Milliseconds from the launch until a top-level window called `name` is mapped."""
    d = display.Display()
    root = d.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    d.sync()
    t0 = time.monotonic()
    p = start()
    end = t0 + timeout
    at = None
    while at is None and time.monotonic() < end:
        while d.pending_events():
            e = d.next_event()
            if e.type == X.MapNotify:
                try:
                    if e.window.get_wm_name() == name:
                        at = (time.monotonic() - t0) * 1000
                except Exception:  # the window went already
                    pass
        time.sleep(0.001)
    d.close()
    return p, at


def launches(exe, floor, pcm):
    rec = Recorder()
    minimal, floor_sound, player_sound = [], [], []
    for _ in range(START_ROUNDS):
        p, at = window_mapped_ms(lambda: wine(floor, "--window"), "floor")
        p.wait(timeout=30)
        minimal.append(at)
        quiet()
        rec.arm()
        p = wine(floor, winpath(pcm))
        floor_sound.append(rec.wait())
        stop(p)
        quiet()
        rec.arm()
        p = wine(exe, winpath(MP3))
        player_sound.append(rec.wait())
        end_player(exe, p)
        quiet()
    rec.close()

    def med(v):
        v = [x for x in v if x is not None]
        return statistics.median(v) if v else float("nan")
    m, f, q = med(minimal), med(floor_sound), med(player_sound)
    print("launch from Linux, median of %d: the minimal program's window mapped after %.0f ms; first sound at "
          "the sink: the floor program %.0f ms, quorbel.exe with the MP3 %.0f ms (%.0f ms after the minimal "
          "program's start; goal: at most 200)" % (START_ROUNDS, m, f, q, q - m))
    print("    each launch: minimal %s; floor %s; quorbel %s" % tuple(
        " ".join("%.0f" % x if x is not None else "-" for x in v) for v in (minimal, floor_sound, player_sound)))


# --- the exe --------------------------------------------------------------------------------

def exe_report():
    exe = os.path.join(WIN, "quorbel.exe")
    size = os.path.getsize(exe)
    heads = subprocess.run(["x86_64-w64-mingw32-objdump", "-h", exe], stdout=subprocess.PIPE,
                           text=True).stdout.split()
    debug = sorted({w for w in heads if w.startswith(".debug")})
    link = ".gnu_debuglink" in heads
    side = exe + ".debug"
    print("quorbel.exe: %d bytes (%.2f MiB; goal: at most 1 MiB), debug sections: %s, .gnu_debuglink: %s; "
          "quorbel.exe.debug: %s" % (size, size / 1048576, " ".join(debug) or "none", "yes" if link else "no",
                                     "%d bytes" % os.path.getsize(side) if os.path.exists(side) else "absent"))


def main():
    os.makedirs(WORK, exist_ok=True)
    shutil.copy(FIXTURE, MP3)
    tags = ID3()
    tags.add(TPE1(encoding=3, text="The Benchmark Ensemble"))
    tags.add(TIT2(encoding=3, text="A title long enough to scroll across the player"))
    tags.save(MP3)
    exe_report()
    exe = player_copy()
    floor = os.path.join(WIN, "dsound_floor.exe")
    pcm = os.path.join(WORK, "bench-60s.wav")
    # The floor plays what the player's decoder gives: the same libmad, through madplay.
    subprocess.run(["madplay", "-Q", "-b", "16", "-R", "44100", "-o", "wave:" + pcm, MP3], check=True)
    # Wine's explorer (the desktop and the tray window) and its services up before idle is taken.
    p, _ = window_mapped_ms(lambda: wine(floor, "--window"), "floor")
    p.wait(timeout=30)
    quiet(2)
    idle, _ = measure(MEASURE_S / 2)
    print("idle, %% of a core: %s" % ", ".join("%s %.2f" % kv for kv in sorted(idle.items())))
    for label, start, end in subjects(exe, floor, pcm):
        p = start()
        time.sleep(WARM_UP_S)
        groups, ts = measure(MEASURE_S)
        end(p)
        show(label, groups, idle, ts)
        quiet(2)
    launches(exe, floor, pcm)


if __name__ == "__main__":
    main()
