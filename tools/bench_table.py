#!/usr/bin/env python3
"""Prints the one table of tools/bench.sh from the rows the benchmark programs
append (bench/ratio_reporter.h): a line "#<TAB>program" before each program's
rows, then per pair: what, ours' label, ours' time (us), the peer's label, its
time (us), the ratio peer/ours, and what one iteration handles (may be empty);
first-call rows (medians over fresh processes) add the range of each side's
times, "low..high" in us, shown beside the median."""
import sys


def fmt_time(us):
    if us >= 1e6:
        return f"{us / 1e6:.2f} s"
    if us >= 1e3:
        return f"{us / 1e3:.2f} ms"
    return f"{us:.1f} us"


def fmt_range(cell):
    low, high = (float(v) for v in cell.split(".."))
    return f"{fmt_time(low)}..{fmt_time(high)}"


def main(path):
    rows, rates, program = [], [], ""
    with open(path, encoding="utf-8") as f:
        for line in f:
            cells = line.rstrip("\n").split("\t")
            if cells[0] == "#":
                program = cells[1]
                continue
            if len(cells) < 7:
                continue
            what, ours_label, ours, peer_label, peer, ratio, per = cells[:7]
            ours, peer, ratio = float(ours), float(peer), float(ratio)
            ours_cell = f"{ours_label} {fmt_time(ours)}"
            peer_cell = f"{peer_label} {fmt_time(peer)}"
            if len(cells) >= 9:
                ours_cell += f" ({fmt_range(cells[7])})"
                peer_cell += f" ({fmt_range(cells[8])})"
            rows.append((program, what, ours_cell, peer_cell, f"{ratio:.2f}"))
            if per:
                rates.append(f"{what}: {ours_label} {1e6 / ours:.1f} {per}/s, "
                             f"{peer_label} {1e6 / peer:.1f} {per}/s")
    if not rows:
        sys.exit("bench_table.py: no benchmark reported a pair")
    head = ("program", "measured", "ours", "peer", "peer/ours")
    widths = [max(len(r[i]) for r in rows + [head]) for i in range(len(head))]
    line = "  ".join(h.ljust(w) for h, w in zip(head, widths))
    print(line)
    print("-" * len(line))
    for r in rows:
        print("  ".join(c.rjust(w) if i == 4 else c.ljust(w)
                        for i, (c, w) in enumerate(zip(r, widths))))
    for r in rates:
        print(r)
    print("(peer/ours above 1: ours is faster)")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: bench_table.py ROWS")
    main(sys.argv[1])
