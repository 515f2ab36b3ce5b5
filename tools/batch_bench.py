#!/usr/bin/env python3
"""Pages a second of the Dask batch (python3 -m ocrkernel.batch's run on a
LocalCluster of N one-thread workers) beside the page tool's own workers
(`ocrpage --json -j N`), for N = 1, 2, 4 and 8, with and without --read, over
the sample cards repeated, both writing the same JSON Lines.

Each pair runs on the same N cores (the processes' affinity set to the first N
this script may use), one after the other. The batch is timed twice: warm (the
cluster started and every worker's reader opened, as a cluster kept for many
batches is) and from its command's start to its end; the tool from its start
to its end (it makes its recogniser once, before its workers). The table gives
the machine's core count; with OCRK_BENCH_TABLE set, each pair is appended to
that file as a row of tools/bench.sh's table (time a page, ours the warm batch,
the peer the tool).

    python3 tools/batch_bench.py [--build build] [--pages 2000] [--read-pages 240]
"""

import argparse
import itertools
import json
import os
import subprocess
import sys
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CARDS = [os.path.join(TOP, "data", "samples", name)
         for name in ("card_tc.pbm", "card_logo.pbm", "card_ja_v.pbm")]


def environment(build):
    """The environment that finds the build's libraries and the source's module."""
    env = dict(os.environ)
    env.setdefault("PYTHONPATH", os.path.join(TOP, "python"))
    env.setdefault("OCRKERNEL_LIBRARY_DIR", build)
    env.setdefault("OCRKERNEL_CODETABLE_DIR", os.path.join(TOP, "data", "codetables"))
    env.setdefault("OCRPAGE_LIBRARY_DIR", os.path.join(build, "apps", "libocrpage"))
    return env


def warm_run(workers, read, list_file):
    """Run inside a pinned child: a LocalCluster of workers, each reader opened
    on a card, then the batch of list_file timed; prints {"seconds", "pages",
    "status"}."""
    import logging
    from dask.distributed import Client, LocalCluster
    from ocrkernel import batch, reader
    with open(list_file, encoding="utf-8") as f:
        images = [line.rstrip("\n") for line in f if line.strip()]
    options = reader.option_strings({"read": read or None, "times": False})
    with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None, silence_logs=logging.ERROR) as cluster, \
            Client(cluster) as client:
        # each worker's reader opened by a task of its own, in the thread that
        # runs the batch's tasks
        client.gather([client.submit(reader.read_text, CARDS[0], options, workers=[w],
                                     allow_other_workers=False, pure=False)
                       for w in client.scheduler_info()["workers"]])
        with open(os.devnull, "w", encoding="utf-8") as out:
            progress = batch._Progress(len(images), False)
            start = time.perf_counter()
            status = batch.run(client, images, options, False, out, progress,
                               1 if read else batch._CHUNK_LAYOUT)
            seconds = time.perf_counter() - start
    print(json.dumps({"seconds": seconds, "pages": progress.pages, "status": status}))


def timed(command, cores, env, stdout=subprocess.DEVNULL):
    """(seconds, completed process) of command run on the cores given."""
    start = time.perf_counter()
    run = subprocess.run(command, env=env, stdout=stdout, stderr=subprocess.PIPE,
                         preexec_fn=lambda: os.sched_setaffinity(0, cores), check=False)
    seconds = time.perf_counter() - start
    if run.returncode != 0:
        sys.exit("batch_bench.py: %s failed (%d): %s"
                 % (command[0], run.returncode, run.stderr.decode(errors="replace")[-2000:]))
    return seconds, run


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(TOP, "build"))
    parser.add_argument("--ocrpage", help="the page tool (default: the build's)")
    parser.add_argument("--pages", type=int, default=2000, help="cards without --read")
    parser.add_argument("--read-pages", type=int, default=240, help="cards with --read")
    parser.add_argument("--workers", default="1,2,4,8")
    parser.add_argument("--warm-run", nargs=3, metavar=("N", "READ", "LIST"), help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.warm_run:
        warm_run(int(args.warm_run[0]), args.warm_run[1] == "1", args.warm_run[2])
        return
    build = os.path.abspath(args.build)
    tool = args.ocrpage or os.path.join(build, "apps", "ocrpage", "ocrpage")
    env = environment(build)
    usable = sorted(os.sched_getaffinity(0))
    counts = [int(n) for n in args.workers.split(",")]
    rows, table = [], os.environ.get("OCRK_BENCH_TABLE")
    tmp = os.path.join(build, "bench")
    os.makedirs(tmp, exist_ok=True)
    for read, pages in ((False, args.pages), (True, args.read_pages)):
        images = list(itertools.islice(itertools.cycle(CARDS), pages))
        list_file = os.path.join(tmp, "batch_bench_%s.txt" % ("read" if read else "layout"))
        with open(list_file, "w", encoding="utf-8") as f:
            f.write("".join(p + "\n" for p in images))
        flag = ["--read"] if read else []
        for n in counts:
            if n > len(usable):
                print("batch_bench.py: %d workers left out: %d cores usable" % (n, len(usable)),
                      file=sys.stderr)
                continue
            cores = set(usable[:n])
            print("running %d workers%s" % (n, " --read" if read else ""), file=sys.stderr)
            tool_s, tool_run = timed([tool, "--json", "--no-times", "-j", str(n), *flag, *images],
                                     cores, env, stdout=subprocess.PIPE)
            cold_out = os.path.join(tmp, "batch_bench_out.jsonl")
            cold_s, _ = timed([sys.executable, "-m", "ocrkernel.batch", "--no-progress",
                               "--workers", str(n), "--list", list_file, "-o", cold_out, *flag],
                              cores, env)
            with open(cold_out, "rb") as f:
                if f.read() != tool_run.stdout:
                    sys.exit("batch_bench.py: the batch's JSON Lines differ from the tool's")
            _, warm = timed([sys.executable, os.path.abspath(__file__), "--warm-run", str(n),
                             "1" if read else "0", list_file], cores, env, stdout=subprocess.PIPE)
            warm = json.loads(warm.stdout.decode().strip().splitlines()[-1])
            assert warm["pages"] == pages and warm["status"] == 0, warm
            rows.append((n, "yes" if read else "no", pages, pages / warm["seconds"],
                         pages / cold_s, pages / tool_s))
            if table:
                with open(table, "a", encoding="utf-8") as t:
                    ours, peer = 1e6 * warm["seconds"] / pages, 1e6 * tool_s / pages
                    t.write("batch %d workers%s\tdask\t%.1f\tocrpage -j %d\t%.1f\t%.3f\tpages\n"
                            % (n, " --read" if read else "", ours, n, peer, peer / ours))
    print("cores: %d on this machine, %d usable; sample cards repeated" % (os.cpu_count(), len(usable)))
    head = ("workers", "--read", "pages", "dask warm p/s", "dask end-to-end p/s",
            "ocrpage -j N p/s", "dask warm / ocrpage")
    print("  ".join(head))
    for n, read, pages, warm, cold, tool_rate in rows:
        cells = (str(n), read, str(pages), "%.1f" % warm, "%.1f" % cold, "%.1f" % tool_rate,
                 "%.2f" % (warm / tool_rate))
        print("  ".join(c.rjust(len(h)) for c, h in zip(cells, head)))


if __name__ == "__main__":
    main()
