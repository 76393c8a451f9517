"""A sound device that goes away mid-track, under Wine with the harness's PulseAudio: the
sink the engine plays to is unloaded (as when headphones are pulled out) and another one
becomes the default, or none does. Both outputs, driven through the engine thread by
outplay.exe, with a clock whose tone steps every second, so a recording tells the position.

The new sink is a pipe sink whose output file is read from the moment it exists: a
recorder that joins a null sink's monitor after a stream has started there loses the
first two seconds or so of it, and the engine may open the new sink at any moment.

Each test leaves the sound server as the harness made it: the sink quorbel_null as the
default, with a silent stream on it. The harness's own silent stream dies with the sink;
the one put back in its place ends with the sound server when the run ends.
"""
import array
import os
import signal
import subprocess
import time
import wave

import quorbel_e2e as q

RATE = 44100
HOME_SINK = "quorbel_null"
HOME_DESCRIPTION = "QuorbelNull"
OUTPUTS = tuple(os.environ.get("LOSS_OUTPUTS", "waveout dsound").split())
CLOCK = "clock-8s.wav"
CLOCK_SECONDS = 8
UNPLUG_AT = 2.5      # seconds into the track
RETURN_AFTER = 2.0   # the new default sink appears this long after the old one went
CONTINUITY = 0.5     # the clock goes on within this of where the old sink heard it last
STOP_WITHIN = 12.0   # no device at all: the engine reports the stop within this
# A command the engine takes at once arrives in well under this on a loaded 2-core machine;
# one that waited on a dead device or on a once-a-second retry would not.
PROMPT_MS = 500
CYCLES = 20
SETTLE = 1.5         # for helper threads that let the old devices go to end
PIPELINE = 1.5       # the sound server's own latency before a pipe sink writes
SETTLE_SINK = 3.0    # a reloaded sink runs this long before anyone records it

LOUD = 1000          # RMS over a window above this is sound
HOP = RATE // 100    # 10 ms
SPAN = RATE // 20    # 50 ms windows read the clock's pitch
STEP_RUN = 10        # readings (100 ms) of each second on either side of a step


def pactl(*args):
    return subprocess.run(["pactl", *args], capture_output=True, text=True, check=True).stdout


def sink_index(name):
    for line in pactl("list", "short", "sinks").splitlines():
        fields = line.split("\t")
        if len(fields) >= 2 and fields[1] == name:
            return fields[0]
    return None


def streams_on(name):
    """Sink inputs playing to the sink `name`."""
    index = sink_index(name)
    return [l.split("\t")[0] for l in pactl("list", "short", "sink-inputs").splitlines()
            if index is not None and l.split("\t")[1] == index]


def keeper_stream():
    """The harness's silent stream on the default sink, started again."""
    args = ["pacat", "--playback", "--rate=44100", "--channels=2", "--format=s16le", "--latency-msec=20"]
    with open(os.path.join(q.LOGS, "pacat-keeper.log"), "ab") as out:
        subprocess.Popen(args + ["/dev/zero"], stdout=out, stderr=subprocess.STDOUT,
                         stdin=subprocess.DEVNULL, start_new_session=True)


def sink_modules():
    """{sink name: module index} of the loaded null and pipe sinks."""
    out = {}
    for line in pactl("list", "short", "modules").splitlines():
        fields = line.split("\t")
        if len(fields) >= 3 and fields[1] in ("module-null-sink", "module-pipe-sink"):
            for arg in fields[2].split():
                if arg.startswith("sink_name="):
                    out[arg[len("sink_name="):]] = fields[0]
    return out


class PipeRecording:
    """Everything a pipe sink plays, from the moment it was loaded, as a WAV file."""

    def __init__(self, path, fifo):
        self.path = path
        self.raw = path + ".raw"
        self.out = open(self.raw, "wb")
        self.reader = subprocess.Popen(["cat", fifo], stdout=self.out, stdin=subprocess.DEVNULL)

    def finish(self):
        """After the sink was unloaded (which ends the pipe)."""
        try:
            self.reader.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.reader.kill()
            self.reader.wait()
        self.out.close()
        with open(self.raw, "rb") as f, wave.open(self.path, "wb") as w:
            w.setnchannels(2)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(f.read())
        os.remove(self.raw)


class SoundServer:
    """Unplugs and plugs sinks; puts the harness's arrangement back on leaving."""

    def __enter__(self):
        assert HOME_SINK in sink_modules(), "the harness's sink is missing"
        self.recordings = []
        self.current = HOME_SINK
        return self

    def unplug(self):
        pactl("unload-module", sink_modules()[self.current])
        self.current = None

    def plug(self, name, record_to=None):
        """Loads a sink and makes it the default; with record_to, a pipe sink whose sound
        lands in that WAV file once the sink is gone again (after the block)."""
        if record_to:
            fifo = os.path.join(q.LOGS, name + ".fifo")
            if os.path.exists(fifo):
                os.remove(fifo)
            pactl("load-module", "module-pipe-sink", "sink_name=" + name, "file=" + fifo, "format=s16le",
                  "rate=%d" % RATE, "channels=2", "use_system_clock_for_timing=yes",
                  "sink_properties=device.description=" + name)
            self.recordings.append(PipeRecording(record_to, fifo))
        else:
            pactl("load-module", "module-null-sink", "sink_name=" + name,
                  "sink_properties=device.description=" + name)
        pactl("set-default-sink", name)
        self.current = name

    def __exit__(self, *exc):
        if self.recordings:
            time.sleep(PIPELINE)  # what the sound server still holds reaches the pipe
        modules = sink_modules()
        if HOME_SINK not in modules:
            pactl("load-module", "module-null-sink", "sink_name=" + HOME_SINK,
                  "sink_properties=device.description=" + HOME_DESCRIPTION)
        pactl("set-default-sink", HOME_SINK)
        for name, module in sink_modules().items():
            if name != HOME_SINK:
                pactl("unload-module", module)
        for r in self.recordings:
            r.finish()
        if not streams_on(HOME_SINK):
            keeper_stream()  # ends with the sound server
            deadline = time.monotonic() + 5
            while not streams_on(HOME_SINK) and time.monotonic() < deadline:
                time.sleep(0.05)
            # A sink loaded afresh loses the start of the next recording of its monitor
            # (about 0.7 s) unless it has run for a while first.
            time.sleep(SETTLE_SINK)


class Player:
    """outplay.exe playing the clock through the engine, taking commands from a file."""

    def __init__(self, name, output, *options):
        self.name = name
        self.log_path = os.path.join(q.LOGS, name + ".log")
        self.commands = os.path.join(q.LOGS, name + ".commands")
        open(self.commands, "w").close()
        self.proc = q.start(q.exe("outplay.exe"),
                            ["engine", q.winpath(os.path.join(q.FIXTURES, CLOCK)), "--output", output,
                             "--commands", q.winpath(self.commands), *options], log_name=name + ".log")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def log(self):
        with open(self.log_path, encoding="latin-1") as f:
            return f.read()

    def wait_for(self, text, timeout, after=0):
        """Waits until a line holding `text` (the first after `after` such lines) is logged;
        returns the line and the monotonic time it was seen."""
        deadline = time.monotonic() + timeout
        while True:
            lines = [l for l in self.log().splitlines() if text in l]
            if len(lines) > after:
                return lines[after], time.monotonic()
            if time.monotonic() > deadline or self.proc.poll() is not None:
                raise AssertionError("no %r from %s:\n%s" % (text, self.name, self.log()))
            time.sleep(0.02)

    def send(self, command):
        with open(self.commands, "a") as f:
            f.write(command + "\n")

    def taken_ms(self, command, timeout=10):
        line, _ = self.wait_for(command + " taken in", timeout)
        return int(line.split()[-2])

    def finish(self, timeout=60):
        try:
            rc = self.proc.wait(timeout=timeout)
        finally:
            if self.proc.poll() is None:
                self.proc.kill()
                self.proc.wait()
        log = self.log()
        # Wine now and then dies of SIGSEGV while tearing the process down after the device
        # was closed; everything the test looks at happened before.
        ok = rc == 0 or (rc == -signal.SIGSEGV and log.rstrip().endswith("closed"))
        return ok, log


def left_channel(path):
    with wave.open(path, "rb") as w:
        data = w.readframes(w.getnframes())
    a = array.array("h")
    a.frombytes(data[: len(data) // 4 * 4])
    return a[0::2]


def clock_readings(samples):
    """(centre sample, second of the clock or None for silence) for each 10 ms step."""
    out = []
    for at in range(0, len(samples) - SPAN, HOP):
        chunk = samples[at:at + SPAN]
        second = None
        if (sum(x * x for x in chunk) / SPAN) ** 0.5 > LOUD:
            rises = [i for i in range(1, SPAN) if chunk[i - 1] < 0 <= chunk[i]]
            if len(rises) >= 3:
                k = round(((len(rises) - 1) * RATE / (rises[-1] - rises[0]) - 400) / 100)
                second = k if 0 <= k < CLOCK_SECONDS else None
        out.append((at + SPAN // 2, second))
    return out


class Clock:
    """Where the sound of one recording starts and ends, in seconds of the clock."""

    def __init__(self, path):
        readings = clock_readings(left_channel(path))
        heard = [(x, k) for x, k in readings if k is not None]
        assert heard, "nothing reached %s" % path
        self.first, self.last = heard[0][0], heard[-1][0]
        # A step is where 100 ms of one second are followed by 100 ms of the next. Shorter
        # runs are misreadings at a join (a click reads as another pitch for a few windows)
        # and would place the clock a second off.
        self.steps = []
        for i in range(STEP_RUN, len(heard) - STEP_RUN):
            before = {k for _, k in heard[i - STEP_RUN:i]}
            after = {k for _, k in heard[i:i + STEP_RUN]}
            if len(before) == 1 and after == {before.pop() + 1}:
                self.steps.append(((heard[i - 1][0] + heard[i][0]) // 2, heard[i][1]))
        assert self.steps, "no step of the clock in %s" % path

    def at(self, sample):
        x, second = min(self.steps, key=lambda s: abs(s[0] - sample))
        return second + (sample - x) / RATE

    def start(self):
        return self.at(self.first)

    def end(self):
        return self.at(self.last)


class DeviceLossTest(q.unittest.TestCase):
    def assert_ended_well(self, player):
        ok, log = player.finish()
        self.assertTrue(ok, log)
        return log

    def test_playback_moves_to_the_new_default_sink_and_goes_on_where_it_was(self):
        for output in OUTPUTS:
            with self.subTest(output=output):
                before = os.path.join(q.LOGS, "loss-%s-before.wav" % output)
                after = os.path.join(q.LOGS, "loss-%s-after.wav" % output)
                with SoundServer() as server, q.Recorder(before), Player("loss-return-" + output, output) as player:
                    player.wait_for("state 3", 30)
                    time.sleep(UNPLUG_AT)
                    server.unplug()
                    gone = time.monotonic()
                    time.sleep(max(0.0, gone + RETURN_AFTER - time.monotonic()))
                    server.plug("quorbel_second", record_to=after)
                    player.wait_for("state 1", 30)
                    log = self.assert_ended_well(player)
                self.assertEqual([l.split()[1] for l in log.splitlines() if l.startswith("state ")],
                                 ["3", "1", "4"], log)
                old, new = Clock(before), Clock(after)
                print("%s: heard up to %.2f s on the old sink, from %.2f s to %.2f s on the new one"
                      % (output, old.end(), new.start(), new.end()))
                self.assertAlmostEqual(old.end(), UNPLUG_AT, delta=0.6)
                self.assertAlmostEqual(new.start(), old.end(), delta=CONTINUITY,
                                       msg="heard up to %.2f s, went on at %.2f s" % (old.end(), new.start()))
                # Into the clock's last second: how much of the very end reaches the sink
                # before the device closes depends on the sound server's latency.
                self.assertGreater(new.end(), CLOCK_SECONDS - 1, "the track plays to its end")

    def test_without_any_sink_the_track_stops_and_plays_again_once_one_is_there(self):
        for output in OUTPUTS:
            again = os.path.join(q.LOGS, "loss-%s-again.wav" % output)
            with self.subTest(output=output):
                with SoundServer() as server, Player("loss-none-" + output, output) as player:
                    player.wait_for("state 3", 30)
                    time.sleep(UNPLUG_AT)
                    server.unplug()
                    gone = time.monotonic()
                    _, stopped = player.wait_for("state 4", STOP_WITHIN + 5)
                    print("%s: stopped %.1f s after the sink went" % (output, stopped - gone))
                    self.assertLess(stopped - gone, STOP_WITHIN, player.log())
                    server.plug("quorbel_second", record_to=again)
                    player.send("play")
                    player.wait_for("state 1", 30)
                    self.assert_ended_well(player)
                self.assertGreater(Clock(again).end(), UNPLUG_AT, "the rest of the track was heard")

    def test_commands_during_the_loss_are_taken_at_once(self):
        for output in OUTPUTS:
            with self.subTest(output=output), SoundServer() as server:
                with Player("loss-commands-" + output, output) as player:
                    self.commands_during_loss(server, player, output)

    def commands_during_loss(self, server, player, output):
        player.wait_for("state 3", 30)
        time.sleep(UNPLUG_AT)
        server.unplug()
        time.sleep(1.0)  # gone, and not yet noticed
        player.send("stop")
        stop_ms = player.taken_ms("stop")
        player.send("restart")  # what Play, Next and Previous post
        restart_ms = player.taken_ms("restart")
        time.sleep(4.0)  # noticed: the engine looks for a device once a second
        player.send("pause")
        pause_ms = player.taken_ms("pause")
        player.send("quit")
        line, _ = player.wait_for("quit took", 10)
        quit_ms = int(line.split()[-2])
        self.assert_ended_well(player)
        print("%s during the loss: stop %d ms, restart %d ms, pause %d ms, quit %d ms"
              % (output, stop_ms, restart_ms, pause_ms, quit_ms))
        for what, ms in (("stop", stop_ms), ("restart", restart_ms), ("pause", pause_ms), ("quit", quit_ms)):
            self.assertLess(ms, PROMPT_MS, what)

    def test_twenty_losses_and_returns_leak_no_handle_or_thread(self):
        for output in OUTPUTS:
            with self.subTest(output=output), SoundServer() as server:
                with Player("loss-cycles-" + output, output, "--repeat") as player:
                    self.cycles(server, player, output)

    def cycles(self, server, player, output):
        player.wait_for("state 3", 30)
        counts = []
        for cycle in range(1, CYCLES + 1):
            time.sleep(0.5)
            server.unplug()
            name = "quorbel_cycle%d" % (cycle % 2)
            server.plug(name)
            deadline = time.monotonic() + 10
            while not streams_on(name):
                self.assertLess(time.monotonic(), deadline, "cycle %d: no stream came to %s" % (cycle, name))
                time.sleep(0.05)
            if cycle in (1, CYCLES):
                time.sleep(SETTLE)
                player.send("count")
                line, _ = player.wait_for("counts handles", 10, after=len(counts))
                counts.append((int(line.split()[2]), int(line.split()[4])))
        player.send("quit")
        player.wait_for("quit took", 10)
        self.assert_ended_well(player)
        (handles0, threads0), (handles1, threads1) = counts
        print("%s: after one loss %d handles, %d threads; after %d: %d handles, %d threads"
              % (output, handles0, threads0, CYCLES, handles1, threads1))
        self.assertLessEqual(handles1, handles0, "handles")
        self.assertLessEqual(threads1, threads0, "threads")


if __name__ == "__main__":
    q.main()
