#!/usr/bin/env python3
"""Reads "<name> <ms>" lines of alternated runs, echoes each and prints the
medians of two of them and their ratio.
Usage: pair_medians.py <name> <label> <other name> <other label>"""
import statistics
import sys

name, label, other, other_label = sys.argv[1:5]
runs = {}
for line in sys.stdin:
    run, ms = line.split()
    runs.setdefault(run, []).append(float(ms))
    print(line.strip(), "ms")
first = statistics.median(runs[name])
second = statistics.median(runs[other])
print(f"median {label} {first:.1f} ms, {other_label} {second:.1f} ms, ratio {first / second:.2f}")
