#!/usr/bin/env python3
"""Benchmarks vontrale_decrunch against GNU tar and cp, side by side.

Only ratios measured in one run count: the machine is shared and noisy. Runs
alternate (tool, yardstick, tool, yardstick, ...) after a warm-up pair, each
into a fresh empty directory, and the report gives the median of the
pairwise ratios. Run it with

    cmake --build --preset release --target bench
"""

import argparse
import datetime
import io
import math
import os
import pty
import random
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tarfile
import threading
import time

SEED = 20261211
SMALL_COUNT = 20000
SMALL_MIN, SMALL_MAX = 256, 64 * 1024
TINY_MAX = 64
SHARED_RECORDS = 16
LARGE_SIZE = 256 * 1024 * 1024
LARGE_OFFSET = 64 * 1024 * 1024  # where the late large sample's record lies
GNU_TIME = "/usr/bin/time"  # Debian's package time
PIN = ["taskset", "-c", "0"]  # one core, for the tool and tar alike
# The 20,000-sample banks: records in table order, in random order, many
# entries sharing a few records, and tiny samples. Each has a tar archive of
# exactly the files the tool must make.
LAYOUTS = ("inorder", "shuffled", "shared", "tiny")
INPUTS = tuple("%s.%s" % (name, ext) for name in LAYOUTS
               for ext in ("sbk", "tar")) + (
    "large.sbk", "late.sbk", "large.wav")
# With --scratch, the runs happen in another folder, on copies of the
# inputs: a folder in /dev/shm takes the disk out of the measurement.


def pcm_format(rng):
    channels = rng.choice((1, 2))
    rate = rng.choice((8000, 22050, 44100))
    bits = rng.choice((8, 16))
    block = channels * bits // 8
    return struct.pack("<HHIIHH", 1, channels, rate, rate * block, block, bits)


def wav_bytes(fmt, data):
    return (b"RIFF" + struct.pack("<I", len(data) + 36) + b"WAVEfmt " +
            struct.pack("<I", 16) + fmt + b"data" +
            struct.pack("<I", len(data)) + data)


def write_bank(path, samples, order=None, lead=0):
    """Writes a bank: header, offset table, then the records, in table
    order or in `order`; entries whose samples are the same object share
    one record. `lead` bytes of padding stand before the first record."""
    position = 8 + 4 * len(samples) + lead
    where = {}
    records = []
    for index in (order if order is not None else range(len(samples))):
        key = id(samples[index])
        if key in where:
            continue
        where[key] = position
        fmt, data = samples[index]
        records.append(fmt + b"\0\0" + struct.pack("<I", len(data)) + data)
        position += 22 + len(data)
    offsets = [where[id(sample)] for sample in samples]
    with open(path, "wb") as bank:
        bank.write(struct.pack("<II", 1, len(samples)))
        bank.write(struct.pack("<%dI" % len(offsets), *offsets))
        bank.write(b"\xAA" * lead)
        for record in records:
            bank.write(record)


def write_tar(path, name, samples):
    with tarfile.open(path, "w", format=tarfile.GNU_FORMAT) as archive:
        directory = tarfile.TarInfo("data_" + name)
        directory.type = tarfile.DIRTYPE
        directory.mode = 0o755
        archive.addfile(directory)
        for index, (fmt, data) in enumerate(samples):
            wav = wav_bytes(fmt, data)
            member = tarfile.TarInfo("data_%s/sample%04d.wav" % (name, index))
            member.size = len(wav)
            member.mode = 0o644
            archive.addfile(member, io.BytesIO(wav))


def generate(work):
    """The banks, their tar archives and the file for cp, once per seed."""
    stamp = os.path.join(work, "generated-%d-v2" % SEED)
    if os.path.exists(stamp):
        return
    os.makedirs(work, exist_ok=True)
    rng = random.Random(SEED)
    pool = rng.randbytes(SMALL_MAX * 4)

    def piece(size):
        start = rng.randrange(len(pool) - size)
        return pool[start:start + size]

    def log_uniform():
        return int(math.exp(rng.uniform(math.log(SMALL_MIN),
                                        math.log(SMALL_MAX))))

    many = [(pcm_format(rng), piece(log_uniform()))
            for _ in range(SMALL_COUNT)]
    shuffled = list(range(SMALL_COUNT))
    rng.shuffle(shuffled)
    few = [(pcm_format(rng), piece(log_uniform()))
           for _ in range(SHARED_RECORDS)]
    shared = [few[rng.randrange(SHARED_RECORDS)] for _ in range(SMALL_COUNT)]
    tiny = [(pcm_format(rng), piece(rng.randint(0, TINY_MAX)))
            for _ in range(SMALL_COUNT)]
    banks = {"inorder": (many, None), "shuffled": (many, shuffled),
             "shared": (shared, None), "tiny": (tiny, None)}
    for name, (samples, order) in banks.items():
        write_bank(os.path.join(work, name + ".sbk"), samples, order)
        write_tar(os.path.join(work, name + ".tar"), name, samples)

    big = (rng.randbytes(1024 * 1024)) * (LARGE_SIZE // (1024 * 1024))
    fmt = pcm_format(rng)
    write_bank(os.path.join(work, "large.sbk"), [(fmt, big)])
    write_bank(os.path.join(work, "late.sbk"), [(fmt, big)], lead=LARGE_OFFSET)
    with open(os.path.join(work, "large.wav"), "wb") as copy_source:
        copy_source.write(wav_bytes(fmt, big))
    open(stamp, "w").close()


class Run:
    def __init__(self, wall, cpu, peak_kib):
        self.wall, self.cpu, self.peak_kib = wall, cpu, peak_kib


def timed(command, cwd, stdout=None):
    """Wall time, user + system time and peak resident memory of a command.

    The command runs under GNU time, whose own small footprint is what a
    child starts from: a child forked from this script would inherit the
    script's peak. The times come from wait4 and include GNU time's own few
    hundred microseconds, on the tool and the yardstick alike. Standard
    output goes to /dev/null unless `stdout` (a descriptor) is given.
    """
    peak_file = os.path.join(cwd, os.pardir, "peak-rss.txt")
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        child = subprocess.Popen(
            [GNU_TIME, "-f", "%M", "-o", peak_file] + command, cwd=cwd,
            stdout=null if stdout is None else stdout)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit("%s failed with status %d" % (command, code))
    with open(peak_file) as peak:
        peak_kib = int(peak.read().split()[-1])
    return Run(wall, usage.ru_utime + usage.ru_stime, peak_kib)


def fresh(work, name):
    path = os.path.join(work, name)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    os.sync()  # earlier runs' writes are not left for this one to pay for
    return path


def same_files(left, right):
    with open(left, "rb") as a, open(right, "rb") as b:
        while True:
            block_a, block_b = a.read(1 << 20), b.read(1 << 20)
            if block_a != block_b:
                return False
            if not block_a:
                return True


def same_trees(left, right):
    names = sorted(os.listdir(left))
    return names == sorted(os.listdir(right)) and all(
        same_files(os.path.join(left, name), os.path.join(right, name))
        for name in names)


RUN_DIRECTORIES = ("tool-run", "tar-run", "cp-run", "dd-run", "strace-run",
                   "pipe-run")


def clean(work):
    for name in RUN_DIRECTORIES:
        shutil.rmtree(os.path.join(work, name), ignore_errors=True)
    os.sync()


class Drain:
    """A pseudo-terminal whose output a thread reads and throws away, as a
    terminal shows it."""

    def __init__(self):
        self.master, self.slave = pty.openpty()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        try:
            while os.read(self.master, 1 << 16):
                pass
        except OSError:
            pass

    def close(self):
        os.close(self.slave)
        os.close(self.master)


def compare(ours, theirs, pairs, check):
    """Alternates the tool and the yardstick; returns the pairwise ratios.

    `ours` and `theirs` each set up a run, time it and return the Run and
    the folder it worked in. Every run starts alike: the output of the run
    before it has been deleted and the disk synced. Which of the two goes
    first alternates from pair to pair, so that neither gains by its place.
    Only the warm-up pair and a last pair, neither of them counted, keep
    the tool's files until the yardstick has run, for `check` to compare
    the two.
    """
    wall, cpu, peak = [], [], 0
    for pair in range(pairs + 2):
        checked = pair == 0 or pair == pairs + 1
        if checked or pair % 2 == 1:
            mine, where = ours()
            if not checked:
                clean(work_of(where))
            yours, _ = theirs()
        else:
            yours, there = theirs()
            clean(work_of(there))
            mine, where = ours()
        if checked and check is not None:
            check(where)
        clean(work_of(where))
        peak = max(peak, mine.peak_kib, yours.peak_kib if check is None
                   else 0)
        if checked:
            continue
        wall.append(mine.wall / yours.wall)
        cpu.append(mine.cpu / yours.cpu)
    return statistics.median(wall), statistics.median(cpu), peak, wall, cpu


def work_of(where):
    return os.path.dirname(where)


def warm(path):
    """Reads a run's input through before it is timed: the machine drops
    parts of the page cache now and then, and a run that had to read its
    input from the disk would say more about that than about the tool."""
    with open(path, "rb") as source:
        while source.read(1 << 20):
            pass


def read_in_alike(paths):
    """Drops each file from the page cache and reads it back in whole, so
    that the tool's input and the yardstick's start alike. How a file was
    last read in decides how large the pieces of its page cache are, and
    so what copying from it costs, more than the reader itself does."""
    for path in paths:
        with open(path, "rb") as source:
            os.posix_fadvise(source.fileno(), 0, 0, os.POSIX_FADV_DONTNEED)
            while source.read(1 << 20):
                pass


def evict(paths):
    """Drops each file from the page cache, as after a long while on disk
    or a reboot: a cold run reads its input from the disk."""
    for path in paths:
        with open(path, "rb") as source:
            os.fsync(source.fileno())
            os.posix_fadvise(source.fileno(), 0, 0, os.POSIX_FADV_DONTNEED)


def system_calls_per_sample(tool, work, bank, count):
    where = fresh(work, "strace-run")
    os.link(os.path.join(work, bank), os.path.join(where, bank))
    log = os.path.join(work, "strace.txt")
    with open(os.devnull, "wb") as null:
        subprocess.run(["strace", "-c", "-f", "-o", log, tool, bank],
                       cwd=where, stdout=null, check=True)
    with open(log) as summary:
        total = re.search(r"^100\.00\s+\S+\s+\S+\s+(\d+)",
                          summary.read(), re.M)
    clean(work)
    return int(total.group(1)) / count


def pipe_latency(tool, work, bank, runs=3):
    """Milliseconds from a sample's file being written to its progress line
    being read from a pipe: median and maximum over every line of `runs`
    runs. The file's modification time stands for its close."""
    latencies = []
    for _ in range(runs):
        where = fresh(work, "pipe-run")
        os.link(os.path.join(work, bank), os.path.join(where, bank))
        warm(os.path.join(work, bank))
        folder = os.path.join(where, "data_" + bank[:-4])
        child = subprocess.Popen([tool, bank], cwd=where,
                                 stdout=subprocess.PIPE)
        pending = b""
        while True:
            chunk = os.read(child.stdout.fileno(), 1 << 16)
            now = time.time_ns()
            if not chunk:
                break
            pending += chunk
            *lines, pending = pending.split(b"\r")
            for line in lines:
                found = re.search(rb"progress: (\d+) of", line)
                if found:
                    done = int(found.group(1))
                    written = os.stat(os.path.join(
                        folder, "sample%04d.wav" % (done - 1))).st_mtime_ns
                    latencies.append((now - written) / 1e6)
        if child.wait() != 0:
            sys.exit("the tool failed on %s" % bank)
        clean(work)
    return statistics.median(latencies), max(latencies)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--work", required=True, help="folder for the data")
    parser.add_argument("--results", help="markdown file for the table")
    parser.add_argument("--pairs", type=int, default=11)
    parser.add_argument(
        "--scratch", default="",
        help="where the runs happen, on copies of the inputs (default: "
        "the work folder itself)")
    parser.add_argument("--only", help="some cases alone, to look into "
                        "them: names joined by commas")
    args = parser.parse_args()
    only = args.only.split(",") if args.only else []
    if not os.access(GNU_TIME, os.X_OK):
        sys.exit("the benchmark needs GNU time: apt-get install time")
    if shutil.which("strace") is None:
        sys.exit("the benchmark needs strace: apt-get install strace")
    tool = os.path.abspath(args.tool)
    work = os.path.abspath(args.work)
    generate(work)
    if args.scratch:
        scratch = os.path.abspath(args.scratch)
        os.makedirs(scratch, exist_ok=True)
        for name in INPUTS:
            shutil.copyfile(os.path.join(work, name),
                            os.path.join(scratch, name))
        work = scratch

    # How each run starts: its input read in whole (warm), or dropped from
    # the page cache (cold); `pin` runs it on one core.
    def prepare_input(path, cold):
        if cold:
            evict([path])
        else:
            warm(path)

    def tool_run(bank, keep=False, stdout=None, cold=False, pin=False):
        def run():
            where = os.path.join(work, "tool-run")
            if not keep:
                where = fresh(work, "tool-run")
                os.link(os.path.join(work, bank), os.path.join(where, bank))
            prepare_input(os.path.join(work, bank), cold)
            return timed(PIN * pin + [tool, bank], where, stdout), where
        return run

    def tar_run(name, keep=False, cold=False, pin=False):
        def run():
            where = os.path.join(work, "tar-run")
            if not keep:
                where = fresh(work, "tar-run")
            archive = os.path.join(work, name + ".tar")
            prepare_input(archive, cold)
            return timed(PIN * pin + ["tar", "-xf", archive], where), where
        return run

    def rerun(prepare, timed_run):
        """Runs `prepare` untimed, syncs, then times `timed_run` over the
        files it left."""
        def run():
            prepare()
            os.sync()
            return timed_run()
        return run

    def cp_run():
        where = fresh(work, "cp-run")
        warm(os.path.join(work, "large.wav"))
        return timed(["cp", os.path.join(work, "large.wav"), "copy.wav"],
                     where), where

    def dd_run(bank):
        """dd making the tool's one copy plainly: the first sample's data,
        read from where it lies in the bank through a 1 MiB buffer, written
        44 bytes into a new file, where the tool writes it behind its
        header."""
        path = os.path.join(work, bank)
        with open(path, "rb") as source:
            source.seek(8)
            record = struct.unpack("<I", source.read(4))[0]
            source.seek(record + 18)
            length = struct.unpack("<I", source.read(4))[0]

        def run():
            where = fresh(work, "dd-run")
            warm(path)
            return timed(["dd", "if=" + path, "of=sample0000.wav", "bs=1M",
                          "iflag=skip_bytes,count_bytes",
                          "skip=%d" % (record + 22), "count=%d" % length,
                          "oflag=seek_bytes", "seek=44", "status=none"],
                         where), where
        return run

    def check_against_tar(name):
        def check(where):
            if not same_trees(os.path.join(where, "data_" + name),
                              os.path.join(work, "tar-run", "data_" + name)):
                sys.exit("the tool's files differ from tar's (%s)" % name)
        return check

    def check_large(bank):
        def check(where):
            if not same_files(os.path.join(where, "data_" + bank[:-4],
                                           "sample0000.wav"),
                              os.path.join(work, "large.wav")):
                sys.exit("the tool's file differs from the expected one")
        return check

    rows = []  # (case, yardstick, measure, result, target, met)

    def against_tar(name, label, target, cold=False, pin=False):
        def case():
            bank = name + ".sbk"
            result = compare(tool_run(bank, cold=cold, pin=pin),
                             tar_run(name, cold=cold, pin=pin), args.pairs,
                             check_against_tar(name))
            rows.append((label, "`tar -xf`" + (", cold" if cold else "") +
                         (", one core" if pin else ""), "wall", result,
                         target, result[0] <= target))
            if not cold and not pin:
                return system_calls_per_sample(tool, work, bank, SMALL_COUNT)
            return None
        return case

    cases = {}
    labels = {
        "inorder": "20,000 samples, 256 B to 64 KiB, records in order",
        "shuffled": "the same, records in random order",
        "shared": "20,000 entries sharing 16 records",
        "tiny": "20,000 tiny samples, 0 to 64 B",
    }
    for name, label in labels.items():
        cases[name] = against_tar(name, label, 0.92)
    for name, label in labels.items():
        cases["pinned-" + name] = against_tar(
            name, label + ", one core (taskset -c 0 for both)", 0.95,
            pin=True)
    for name in ("shuffled", "inorder"):
        cases["cold-" + name] = against_tar(
            name, labels[name] + ", bank and archive not in the page "
            "cache", 1.0, cold=True)

    def rerun_case():
        ours = rerun(tool_run("inorder.sbk"), tool_run("inorder.sbk", True))
        theirs = rerun(tar_run("inorder"), tar_run("inorder", True))
        result = compare(ours, theirs, args.pairs,
                         check_against_tar("inorder"))
        rows.append(("rerun over the existing files of the first bank",
                     "`tar -xf` over the same files", "wall", result, 1.15,
                     result[0] <= 1.15))
    cases["rerun"] = rerun_case

    # One large sample against `dd` doing the same copy plainly, the floor,
    # and against `cp`, the copy a user knows, whose in-kernel copy needs
    # the data in step with the pages, which the header prevents.
    def large_case(bank, label, yardstick):
        def case():
            read_in_alike(os.path.join(work, name)
                          for name in (bank, "large.wav"))
            if yardstick == "dd":
                result = compare(tool_run(bank), dd_run(bank), args.pairs,
                                 check_large(bank))
                rows.append((label, "`dd` with the same offsets", "CPU",
                             result, 1.05, result[1] <= 1.05))
            else:
                result = compare(tool_run(bank), cp_run, args.pairs,
                                 check_large(bank))
                rows.append((label, "`cp`", "CPU", result, None, True))
        return case
    for yardstick in ("dd", "cp"):
        suffix = "" if yardstick == "dd" else "-cp"
        cases["large" + suffix] = large_case(
            "large.sbk", "one sample of 256 MiB", yardstick)
        cases["late" + suffix] = large_case(
            "late.sbk", "one sample of 256 MiB, its record 64 MiB in",
            yardstick)

    def terminal_case():
        terminal = Drain()
        try:
            result = compare(
                tool_run("inorder.sbk", stdout=terminal.slave),
                tool_run("inorder.sbk"), args.pairs, None)
        finally:
            terminal.close()
        rows.append(("the first bank, standard output on a terminal",
                     "the same on /dev/null", "wall", result, 1.05,
                     result[0] <= 1.05))
    cases["terminal"] = terminal_case

    calls = {}
    latency = None
    for name, case in cases.items():
        if only and name not in only:
            continue
        print("measuring %s ..." % name, flush=True)
        found = case()
        if found is not None:
            calls[name] = found
    if not only or "pipe" in only:
        latency = pipe_latency(tool, work, "inorder.sbk")
    clean(work)
    if args.scratch:
        shutil.rmtree(work, ignore_errors=True)

    commit = subprocess.run(
        ["git", "rev-parse", "--short", "HEAD"], capture_output=True,
        text=True, cwd=os.path.dirname(os.path.abspath(__file__))).stdout

    def spread(ratios):
        return "%.2f to %.2f" % (min(ratios), max(ratios))

    lines = [
        "Benchmark of %s UTC, commit %s, %d cores, %d pairs after a "
        "warm-up, run in %s." %
        (datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M"),
         commit.strip() or "unknown", os.cpu_count(), args.pairs,
         work if args.scratch else "the work folder"),
        "Ratios are tool / yardstick, the median of the pairs; the range "
        "shows how noisy the machine was.",
        "",
        "| Case | Yardstick | Measure | Ratio | Range | Peak RSS | Target "
        "| Calls per sample |",
        "|---|---|---|---|---|---|---|---|",
    ]
    met = True
    for (label, yardstick, measure, result, target, ok), key in zip(
            rows, [k for k in cases if not only or k in only]):
        value = result[0] if measure == "wall" else result[1]
        ranges = result[3] if measure == "wall" else result[4]
        calls_text = "%.3f" % calls[key] if key in calls else ""
        target_text = "none" if target is None else "at most %.2f" % target
        lines.append("| %s | %s | %s | %.2f | %s | %.1f MiB | %s | %s |" %
                     (label, yardstick, measure, value, spread(ranges),
                      result[2] / 1024, target_text, calls_text))
        met = met and ok and result[2] < 8 * 1024
        if key in calls:
            met = met and calls[key] <= 4.1
    lines.append("")
    if latency is not None:
        lines.append("Pipe: from a sample's file written to its progress "
                     "line read, median %.1f ms, maximum %.1f ms (target: "
                     "about 50 ms at most)." % latency)
    lines.append("Targets: calls per sample at most 4.1, all included; peak "
                 "RSS under 8 MiB.")
    table = "\n".join(lines) + "\n"
    print(table, end="")
    if args.results and not args.only:
        # The page's benchmark keeps its own section at the end.
        page = ""
        if os.path.exists(args.results):
            with open(args.results) as results:
                old = results.read()
            if "## The page in a browser" in old:
                page = "\n" + old[old.index("## The page in a browser"):]
        with open(args.results, "w") as results:
            results.write("# Benchmark results\n\n" + table + page)
    print("targets: %s" % ("met" if met else "MISSED"))
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
