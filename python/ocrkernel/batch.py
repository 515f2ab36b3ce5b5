"""A batch of page images read on a Dask cluster: python3 -m ocrkernel.batch.

    python3 -m ocrkernel.batch (IMAGE... | --list FILE) [-o OUT.jsonl]
        [--workers N | --scheduler tcp://HOST:PORT] [--read] [--send-bytes]
        [--chunk N] [-c SET] [--lang LANGS] [--binarize adaptive|global] [-t N] [--no-deskew]
        [--despeckle auto|on|off] [-m N] [-p N] [--code-tables DIR] [--word-lists DIR] [--times]
        [--progress | --no-progress]

The IMAGEs go to the tasks of dask.distributed in chunks (--chunk N; 8
IMAGEs a task by default, 1 with --read): a worker reads each with the
process's reader (ocrkernel.reader) and hands back the JSON Lines of its pages.
The output is those lines in the order of the IMAGEs, written as the IMAGEs
ahead of them are done, byte for byte what `ocrpage --json --no-times` writes
for the same IMAGEs and options (--times keeps the times, as the tool without
--no-times). A page that fails is a line of its own in the shape of the tool's
lost page ({"version", "file", "page", "error"}), where the tool says nothing
on stdout for an IMAGE it cannot open; the message goes to stderr too.

The cluster: without --scheduler, a LocalCluster on 127.0.0.1 of N worker
processes (--workers, default the machine's cores) of one thread each, with no
dashboard; with --scheduler, the cluster of that scheduler (started with
`dask-scheduler` and `dask-worker --nthreads 1`: the reader of a process is
one, so more threads a worker only queue on its lock). The workers read the
IMAGEs by path, so they must see the same files under the same names; with
--send-bytes the client reads each file and sends its bytes, and the worker
reads them from a private temporary file it removes afterwards.

A task is a pure function of its IMAGE and the options: a worker that dies
(killed, out of memory) loses nothing, since the scheduler gives its tasks to
the other workers; an IMAGE whose workers died three times over becomes an
error line (each of its chunk). At most a few tasks a worker are in flight, so a batch of a
million IMAGEs holds little memory on the client.

The exit status is the worst of the IMAGEs': 0 done, 1 bad arguments or
options, 2 a missing, unreadable or damaged file, 3 a page the kernel could
not take or an IMAGE lost with its workers, 4 the output cannot be written.
"""

import argparse
import itertools
import logging
import os
import sys
import time
import uuid

from . import reader

__all__ = ["read_image", "read_images", "run", "main"]

# The page tool's exit statuses.
STATUS_OK, STATUS_USAGE, STATUS_INPUT, STATUS_KERNEL, STATUS_OUTPUT = 0, 1, 2, 3, 4

# IMAGEs a task without --read: a page takes a few milliseconds then, about
# what a task costs the scheduler and the client; with --read one a task.
_CHUNK_LAYOUT = 8

# Tasks in flight a worker thread, at least.
_IN_FLIGHT_PER_THREAD = 4
_IN_FLIGHT_MIN = 16


def _first_page(options):
    """The page number an IMAGE's error line gives: page=N when given, else 1."""
    for s in options:
        if s.startswith("page="):
            return int(s[5:])
    return 1


def _version():
    """The reader's version, or "" when the library cannot be had here."""
    try:
        return reader.reader_version()
    except Exception:  # the error line is still written without it
        return ""


def read_image(name, options, data=None):
    """(the JSON Lines of IMAGE name, its exit status): read from the file name,
    or from data, the bytes of that file, when given; a failure becomes its
    error line. A pure function of its arguments: the task a worker runs."""
    try:
        if data is None:
            return reader.read_status(name, options)
        return reader.read_bytes_status(data, options, name)
    except reader.PageError as e:
        return reader.error_line(_version(), name, _first_page(options), str(e)), e.status
    except reader.ArgumentError as e:
        return reader.error_line(_version(), name, _first_page(options), str(e)), STATUS_USAGE
    except Exception as e:  # the library missing on the worker, memory, ...
        return (reader.error_line(_version(), name, _first_page(options),
                                  "%s: %s" % (type(e).__name__, e)), STATUS_KERNEL)


def _error_lines(text):
    """The error lines among a result's lines (a page's text is a JSON string,
    so '"error": ' outside one is the member of an error line)."""
    return [line for line in text.splitlines() if '"error": ' in line]


class _UsageParser(argparse.ArgumentParser):
    """argparse with the page tool's status for bad arguments (1, not 2)."""

    def error(self, message):
        self.print_usage(sys.stderr)
        self.exit(STATUS_USAGE, "%s: %s\n" % (self.prog, message))


def _parser():
    """The command line."""
    p = _UsageParser(prog="python3 -m ocrkernel.batch",
                     description="Read page images on a Dask cluster; JSON Lines in "
                                 "the order of the IMAGEs.")
    p.add_argument("images", nargs="*", metavar="IMAGE")
    p.add_argument("--list", metavar="FILE",
                   help="the IMAGEs, one a line ('-': standard input), after those given")
    p.add_argument("-o", "--output", metavar="OUT.jsonl", help="write here, not to stdout")
    where = p.add_mutually_exclusive_group()
    where.add_argument("--workers", type=int, metavar="N",
                       help="worker processes of a local cluster (default: the cores)")
    where.add_argument("--scheduler", metavar="tcp://HOST:PORT",
                       help="the scheduler of an existing cluster")
    p.add_argument("--send-bytes", action="store_true",
                   help="send each file's bytes to the workers (no shared file system)")
    p.add_argument("--chunk", type=int, metavar="N",
                   help="IMAGEs a task (default %d, 1 with --read)" % _CHUNK_LAYOUT)
    p.add_argument("--progress", action="store_true", default=None,
                   help="progress on stderr (the default when stderr is a terminal)")
    p.add_argument("--no-progress", dest="progress", action="store_false")
    tool = p.add_argument_group("the page tool's options")
    tool.add_argument("--read", action="store_true", help="read the text of every line")
    tool.add_argument("-c", "--codeset", choices=["big5", "gb", "sjis", "ksc", "english"])
    tool.add_argument("--lang", metavar="LANGS")
    tool.add_argument("--binarize", choices=["adaptive", "global"])
    tool.add_argument("-t", "--threshold", type=int, metavar="N")
    tool.add_argument("--no-deskew", action="store_true")
    tool.add_argument("--despeckle", choices=["auto", "on", "off"])
    tool.add_argument("-m", "--min-pixels", type=int, metavar="N")
    tool.add_argument("-p", "--page", type=int, metavar="N")
    tool.add_argument("--code-tables", metavar="DIR")
    tool.add_argument("--word-lists", metavar="DIR")
    tool.add_argument("--times", action="store_true",
                      help="keep the times of each step in the JSON")
    return p


def reader_options(args):
    """The reader's option strings of the command line's tool options."""
    options = {"codeset": args.codeset, "lang": args.lang, "binarize": args.binarize,
               "threshold": args.threshold, "min_pixels": args.min_pixels, "page": args.page,
               "code_tables": args.code_tables, "word_lists": args.word_lists,
               "despeckle": args.despeckle, "times": args.times}
    if args.read:
        options["read"] = True
    if args.no_deskew:
        options["deskew"] = False
    return reader.option_strings(options)


def _images(args, parser):
    """The IMAGEs of the command line and of --list."""
    images = list(args.images)
    if args.list:
        try:
            stream = sys.stdin if args.list == "-" else open(args.list, encoding="utf-8",
                                                             errors="surrogateescape")
            with stream:
                images += [line.rstrip("\r\n") for line in stream if line.strip()]
        except OSError as e:
            parser.exit(STATUS_INPUT, "%s: cannot read the list %s: %s\n"
                        % (parser.prog, args.list, e.strerror))
    if not images:
        parser.error("no IMAGE given")
    return images


class _Progress:
    """IMAGEs and pages done and pages a second on stderr: redrawn in place on a
    terminal, else a line at most every second and one at the end."""

    def __init__(self, total, shown):
        self.total, self.shown = total, shown
        self.images = self.pages = 0
        self.start = self.last = time.monotonic()
        self.tty = sys.stderr.isatty()

    def done(self, pages):
        """One IMAGE more done, of that many pages."""
        self.images += 1
        self.pages += pages
        now = time.monotonic()
        if self.shown and (now - self.last >= (0.2 if self.tty else 1.0)
                           or self.images == self.total):
            self.last = now
            self._show(now)

    def _show(self, now):
        rate = self.pages / max(now - self.start, 1e-9)
        line = "batch: %d/%d images, %d pages, %.1f pages/s" % (
            self.images, self.total, self.pages, rate)
        sys.stderr.write(("\r" + line + ("\n" if self.images == self.total else ""))
                         if self.tty else line + "\n")
        sys.stderr.flush()


def _start_cluster(args):
    """(client, cluster or None) of the command line."""
    from dask.distributed import Client, LocalCluster
    if args.scheduler:
        return Client(args.scheduler), None
    workers = args.workers or os.cpu_count() or 1
    cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                           host="127.0.0.1", dashboard_address=None,
                           silence_logs=logging.ERROR)
    return Client(cluster), cluster


def _read_bytes(name):
    """(the bytes of the file name, None) or (None, why it cannot be read)."""
    try:
        with open(name, "rb") as f:
            return f.read(), None
    except OSError as e:
        return None, "cannot read %s: %s" % (name, e.strerror)


def read_images(items, options):
    """[(JSON Lines, exit status)] of a chunk of IMAGEs, in its order: each item
    (name, data, why) is read from data, the file's bytes, when given, else from
    the file name, unless why says why the client could not read the file. A
    pure function of its arguments: the task a worker runs. The worker's other
    threads are the cluster's: the reads let go of the interpreter lock, so
    that they answer the scheduler and the client meanwhile."""
    reader.let_go_of_interpreter_lock()
    results = []
    for name, data, why in items:
        if why is not None:
            results.append((reader.error_line(_version(), name, _first_page(options), why),
                            STATUS_INPUT))
        else:
            results.append(read_image(name, options, data))
    return results


def _chunks(images, size, send_bytes):
    """The tasks' chunks of (name, data, why), size IMAGEs each; with send_bytes
    each file read here as its chunk is made."""
    for start in range(0, len(images), size):
        chunk = []
        for name in images[start:start + size]:
            data = why = None
            if send_bytes:
                data, why = _read_bytes(name)
            chunk.append((name, data, why))
        yield chunk


def run(client, images, options, send_bytes, out, progress, chunk=1):
    """Reads the IMAGEs on the client's cluster, chunk IMAGEs a task, and writes
    their lines to out in their order as they come; the worst status."""
    from dask.distributed import as_completed
    token = uuid.uuid4().hex
    threads = max(sum(client.nthreads().values()), 1)
    in_flight = max(_IN_FLIGHT_PER_THREAD * threads, _IN_FLIGHT_MIN)
    worst = STATUS_OK
    done = {}          # chunk number: its results, for chunks ahead of the next to write
    futures = {}       # future: (chunk number, its names)
    pending = as_completed()
    chunks = enumerate(_chunks(images, chunk, send_bytes))

    def submit():
        for c, items in itertools.islice(chunks, 1):
            future = client.submit(read_images, items, options,
                                   key="ocrpage-%s-%d" % (token, c), pure=False)
            futures[future] = (c, [name for name, _, _ in items])
            pending.add(future)
            return True
        return False

    def fill():
        while len(futures) < in_flight and submit():
            pass

    fill()
    for c in range((len(images) + chunk - 1) // chunk):
        while c not in done:
            future = next(pending)
            number, names = futures.pop(future)
            try:
                done[number] = future.result()
            except Exception as e:  # the workers of the chunk died, or it was cancelled
                why = ("the workers reading it were lost (%s: %s)" % (type(e).__name__, e))
                done[number] = [(reader.error_line(_version(), name, _first_page(options), why),
                                 STATUS_KERNEL) for name in names]
            future.release()
            fill()
        for text, status in done.pop(c):
            for line in _error_lines(text):
                sys.stderr.write("batch: %s\n" % line)
            out.write(text)
            worst = max(worst, status)
            progress.done(text.count("\n"))
        out.flush()
    return worst


def main(argv=None):
    """The command; its exit status."""
    parser = _parser()
    args = parser.parse_intermixed_args(argv)  # options and IMAGEs in any order
    images = _images(args, parser)
    if args.workers is not None and args.workers < 1:
        parser.error("--workers needs a count from 1")
    if args.chunk is not None and args.chunk < 1:
        parser.error("--chunk needs a count from 1")
    try:
        options = reader_options(args)
    except reader.ArgumentError as e:
        parser.error(str(e))
    try:
        import dask.distributed  # noqa: F401
    except ImportError:
        parser.exit(STATUS_USAGE, "%s: dask.distributed is not installed (Debian's "
                                  "python3-distributed)\n" % parser.prog)
    try:
        out = open(args.output, "w", encoding="utf-8", errors="surrogateescape",
                   newline="") if args.output else sys.stdout
    except OSError as e:
        parser.exit(STATUS_OUTPUT, "%s: cannot write %s: %s\n" % (parser.prog, args.output,
                                                                 e.strerror))
    progress = _Progress(len(images), args.progress if args.progress is not None
                         else sys.stderr.isatty())
    client, cluster = _start_cluster(args)
    try:
        chunk = args.chunk or (1 if args.read else _CHUNK_LAYOUT)
        status = run(client, images, options, args.send_bytes, out, progress, chunk)
    except OSError as e:
        sys.stderr.write("%s: cannot write the output: %s\n" % (parser.prog, e))
        status = STATUS_OUTPUT
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
        if out is not sys.stdout:
            out.close()
    return status


if __name__ == "__main__":
    sys.exit(main())
