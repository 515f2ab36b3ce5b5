"""python3 -m ocrkernel.batch on real Dask clusters: a LocalCluster of its own,
and a scheduler with workers started here as separate processes on 127.0.0.1.
Its JSON Lines are the page tool's bytes for the same IMAGEs; a worker killed
in the middle of a run loses nothing and repeats nothing; failed IMAGEs are
error lines in their places and set the exit status."""

import itertools
import json
import os
import signal
import subprocess
import sys
import time

import pytest

from test_reader import CARD, SAMPLES, _reader_or_skip, page_tool, tool_lines as tool_output

distributed = pytest.importorskip(
    "distributed", reason="dask.distributed is not installed (Debian's python3-distributed)")

SAMPLE_PAGES = sorted(os.path.normpath(os.path.join(SAMPLES, f))
                      for f in os.listdir(SAMPLES) if f.endswith(".pbm"))
CARDS = [p for p in SAMPLE_PAGES if os.path.basename(p).startswith("card_")]
# 40 pages: the sample cards and pages over and over
PAGES_40 = list(itertools.islice(itertools.cycle(SAMPLE_PAGES), 40))


def batch_command(*args):
    """The batch's command line."""
    return [sys.executable, "-m", "ocrkernel.batch", "--no-progress", *args]


def run_batch(tmp_path, *args, timeout=300):
    """(exit status, output bytes, stderr text) of a batch run to a file."""
    out = tmp_path / "out.jsonl"
    run = subprocess.run(batch_command("-o", str(out), *args), stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, timeout=timeout, check=False)
    return run.returncode, out.read_bytes() if out.exists() else b"", run.stderr.decode(
        errors="replace")


def dask_command(name):
    """Dask's own command (dask-scheduler, dask-worker) run by this interpreter."""
    return [sys.executable, "-m", "distributed.cli." + name.replace("-", "_")]


class Cluster:
    """A dask-scheduler and dask-worker processes (one thread each, no nanny, so
    that a worker's pid is the process that reads) on 127.0.0.1, on ports the
    system picks."""

    def __init__(self, folder, workers):
        self.folder = folder
        info = folder / "scheduler.json"
        self.logs = []
        self.scheduler = self._start(dask_command("dask-scheduler") + [
            "--host", "127.0.0.1", "--port", "0", "--no-dashboard",
            "--scheduler-file", str(info)], "scheduler")
        deadline = time.monotonic() + 60
        while not info.exists() or not info.read_text().strip().endswith("}"):
            assert self.scheduler.poll() is None, "the scheduler did not start: " + self.log(0)
            assert time.monotonic() < deadline, "no scheduler file after 60 s"
            time.sleep(0.1)
        self.address = json.loads(info.read_text())["address"]
        self.workers = [self._start(dask_command("dask-worker") + [
            self.address, "--nthreads", "1", "--no-nanny", "--no-dashboard",
            "--host", "127.0.0.1", "--name", "reader-%d" % i], "worker-%d" % i)
            for i in range(workers)]
        with distributed.Client(self.address, timeout=60) as client:
            client.wait_for_workers(workers, timeout=120)

    def _start(self, command, name):
        log = open(self.folder / (name + ".log"), "wb")
        self.logs.append(log)
        return subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT)

    def log(self, i):
        """The output of process i (0 the scheduler), for a failure's message."""
        self.logs[i].flush()
        return open(self.logs[i].name, errors="replace").read()[-3000:]

    def close(self):
        for p in self.workers + [self.scheduler]:
            if p.poll() is None:
                p.terminate()
        for p in self.workers + [self.scheduler]:
            try:
                p.wait(timeout=20)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        for log in self.logs:
            log.close()


@pytest.fixture(scope="module")
def cluster(tmp_path_factory):
    """A scheduler and 3 workers shared by the tests that leave them whole."""
    _reader_or_skip()
    c = Cluster(tmp_path_factory.mktemp("cluster"), 3)
    yield c
    c.close()


@pytest.mark.parametrize("where, images, extra", [
    ("local", PAGES_40, ["--list"]),
    ("local", PAGES_40, ["--send-bytes"]),
    ("cluster", PAGES_40, []),
    ("cluster", PAGES_40, ["--send-bytes", "-c", "gb", "--no-deskew", "-m", "4", "--despeckle", "on"]),
    ("cluster", CARDS * 2, ["--read"]),
    ("cluster", [CARD, CARD], [CARD, "--no-deskew"]),
], ids=["local cluster of 2, a list", "local cluster of 2, bytes sent", "scheduler and 3 workers",
        "scheduler and 3 workers, bytes sent, tool options", "scheduler and 3 workers, --read",
        "options after an IMAGE"])
def test_batch_writes_the_tools_bytes(request, tmp_path, where, images, extra):
    _reader_or_skip()
    place = (["--workers", "2"] if where == "local"
             else ["--scheduler", request.getfixturevalue("cluster").address])
    expected = tool_output(images, *[e for e in extra if e not in ("--send-bytes", "--list")])
    if "--list" in extra:
        listed = tmp_path / "images.txt"
        listed.write_text("".join(p + "\n" for p in images))
        extra, images = [str(listed) if e == "--list" else e for e in extra], []
        extra = ["--list"] + extra
    status, out, err = run_batch(tmp_path, *place, *extra, *images)
    assert status == 0, err
    assert out == expected


def test_a_killed_worker_loses_nothing(tmp_path):
    _reader_or_skip()
    images = PAGES_40 * 8
    expected = tool_output(images)
    c = Cluster(tmp_path, 3)
    try:
        out = tmp_path / "out.jsonl"
        batch = subprocess.Popen(batch_command("--scheduler", c.address, "-o", str(out), *images),
                                 stderr=subprocess.PIPE)
        # kill a worker once the first pages are out: it holds some of the rest
        deadline = time.monotonic() + 120
        while not out.exists() or out.read_bytes().count(b"\n") < 20:
            assert batch.poll() is None, batch.stderr.read().decode(errors="replace")
            assert time.monotonic() < deadline, "no pages after 120 s"
            time.sleep(0.01)
        victim = c.workers[1]
        assert victim.poll() is None
        os.kill(victim.pid, signal.SIGKILL)
        written_at_kill = out.read_bytes().count(b"\n")
        _, err = batch.communicate(timeout=300)
        assert victim.wait(timeout=10) == -signal.SIGKILL
        assert batch.returncode == 0, err.decode(errors="replace")
        assert written_at_kill < len(images), "the run ended before the worker was killed"
        assert out.read_bytes() == expected  # every page, once, in order
    finally:
        c.close()


def test_failed_images_are_error_lines_in_place(cluster, tmp_path):
    cut = tmp_path / "cut.pbm"
    with open(CARD, "rb") as f:
        cut.write_bytes(f.read(300))
    missing = str(tmp_path / "missing.pbm")
    images = [CARD, missing, CARD, str(cut), CARD]
    for extra in ([], ["--send-bytes"]):
        status, out, err = run_batch(tmp_path, "--scheduler", cluster.address, *extra, *images)
        lines = out.decode().splitlines(keepends=True)
        assert status == 2, err
        good = tool_output([CARD, CARD]).decode().splitlines(keepends=True)[0]
        assert [lines[0], lines[2], lines[4]] == [good] * 3
        for line, name in ((lines[1], missing), (lines[3], str(cut))):
            failed = json.loads(line)
            assert set(failed) == {"version", "file", "page", "error"}
            assert failed["file"] == name and failed["page"] == 1
            assert failed["version"] == good.split('"version": "')[1].split('"')[0]
            assert name in err


@pytest.mark.parametrize("args, status", [
    ([], 1),
    (["--workers", "0", CARD], 1),
    (["--codeset", "klingon", CARD], 1),
    (["--list", "/nonexistent/list.txt"], 2),
], ids=["no IMAGE", "no workers", "bad code set", "missing list"])
def test_bad_command_lines_exit_before_a_cluster(args, status):
    run = subprocess.run(batch_command(*args), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         timeout=60, check=False)
    assert run.returncode == status
    assert run.stdout == b""


def test_odd_file_names_are_written_as_the_tool_writes_them(cluster, tmp_path):
    with open(CARD, "rb") as f:
        data = f.read()
    names = []
    for name in (b'card "quoted" \\ tab\t.pbm', b"card \xff\xfe not UTF-8.pbm",
                 "名片.pbm".encode()):
        path = os.path.join(os.fsencode(tmp_path), name)
        with open(path, "wb") as f:
            f.write(data)
        names.append(os.fsdecode(path))
    expected = tool_output(names)
    assert b'"file_bytes"' in expected
    for extra in ([], ["--send-bytes"]):
        status, out, err = run_batch(tmp_path, "--scheduler", cluster.address, *extra, *names)
        assert status == 0, err
        assert out == expected
