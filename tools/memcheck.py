#!/usr/bin/env python3
"""Runs the test programs of a build under valgrind memcheck.

    python3 tools/memcheck.py BUILD_DIR [JOBS]

Every program that CTest runs in BUILD_DIR and that the build made runs once:
a GoogleTest program whole (all its tests in one process, rather than one
process per test as CTest runs them), any other program with its own arguments,
each in its test's folder and environment. Commands of other programs (the
compiler, cmake) are left out. JOBS programs run at a time (default: the number
of processors). The suppressions of tools/valgrind.supp apply.

Exits 0 when every program passed with no memcheck error and no leak; otherwise
prints the end of each failing program's output and exits 1.
"""
import concurrent.futures
import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
VALGRIND = ["valgrind", "--quiet", "--error-exitcode=97", "--leak-check=full", "--errors-for-leak-kinds=definite,indirect",
            "--show-leak-kinds=definite,indirect",
            "--suppressions=" + os.path.join(HERE, "valgrind.supp")]


def programs(build):
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], check=True,
                             capture_output=True, text=True).stdout
    root = os.path.realpath(build) + os.sep
    found = {}
    for test in json.loads(listing)["tests"]:
        command = test.get("command")
        if not command or not os.path.realpath(command[0]).startswith(root):
            continue
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        args = command[1:]
        if any(a.startswith("--gtest_filter=") for a in args):
            args = []  # the whole program, every test of it
        key = tuple([command[0]] + args)
        env = dict(os.environ)
        env.update(v.split("=", 1) for v in props.get("ENVIRONMENT", []))
        found.setdefault(key, (list(key), env, props.get("WORKING_DIRECTORY", os.path.dirname(command[0]))))
    return list(found.values())


def run(program):
    command, env, cwd = program
    start = time.monotonic()
    done = subprocess.run(VALGRIND + command, cwd=cwd, env=env, capture_output=True, text=True)
    return command, done.returncode, done.stdout + done.stderr, time.monotonic() - start


def main():
    build = sys.argv[1]
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count() or 1
    todo = programs(build)
    print("memcheck: %d programs, %d at a time" % (len(todo), jobs), flush=True)
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for command, code, output, seconds in pool.map(run, todo):
            name = " ".join([os.path.relpath(command[0], build)] + command[1:])
            print("  %-6s %6.1f s  %s" % ("ok" if code == 0 else "FAILED", seconds, name), flush=True)
            if code != 0:
                failed.append((name, code, output))
    for name, code, output in failed:
        print("---- %s (exit %d%s)" % (name, code, ": memcheck errors" if code == 97 else ""))
        print("\n".join(output.splitlines()[-60:]))
    print("memcheck: %d of %d programs clean" % (len(todo) - len(failed), len(todo)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
