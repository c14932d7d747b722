#!/usr/bin/env python3
"""The tables scripts/bench prints from the benchmarks' JSON results.

  report.py table DIR FIGURES   every figure of FIGURES (bench/figures.json) measured in DIR, whose
                                folders repeated/ and distinct/ hold a run over each log: the median
                                of the runs beside the baseline's, the ratio and whether the target
                                is met, both logs side by side; then every run of each figure
  report.py growth DIR1 DIRN N  the figures that must grow linearly, per record at 1,000,000 and at
                                N (DIR1 and DIRN as DIR above), both logs side by side

A figure measured in neither log (a program not run) is left out of the table.
"""
import json
import os
import statistics
import sys

LOGS = (("repeated", "repeated log"), ("distinct", "every line distinct"))
UNIT_MS = {'ns': 1e-6, 'us': 1e-3, 'ms': 1.0, 's': 1e3}


def load(folder):
    """Each benchmark's runs, in order: a list of its JSON entries, one a repetition."""
    runs = {}
    if not os.path.isdir(folder):
        return runs
    for f in sorted(os.listdir(folder)):
        if not f.endswith('.json'):
            continue
        for b in json.load(open(os.path.join(folder, f))).get('benchmarks', []):
            if b.get('run_type', 'iteration') != 'iteration':
                continue
            runs.setdefault(b['name'].split('/')[0], []).append(b)
    return runs


def values(runs, name, counter, scale=1.0):
    """The benchmark's figure in each of its runs (None: not measured, or a run failed)."""
    out = []
    for b in runs.get(name, []):
        if b.get('error_occurred'):
            return None
        if counter:
            if b.get(counter) is None:
                return None
            out.append(b[counter] * scale)
        else:
            out.append(b['real_time'] * UNIT_MS[b['time_unit']])
    return out or None


def judge(fig, runs):
    """(ours, baseline, ratio, met, ours' runs, baseline's runs) as printed, or None."""
    o = values(runs, fig['ours'], fig.get('counter'), fig.get('scale', 1.0))
    unit = ' ' + fig['unit'] if 'unit' in fig else ('' if fig.get('counter') else ' ms')
    if o is None:
        return None
    om = statistics.median(o)
    if 'max_value' in fig:  # a bound of its own, no baseline
        return (f"{om:.3g}{unit}", '-', '-', 'yes' if om <= fig['max_value'] else 'NO', o, [])
    b = values(runs, fig['baseline'], fig.get('baseline_counter', fig.get('counter')), fig.get('scale', 1.0))
    if b is None:
        return None
    bm = statistics.median(b)
    if bm == 0 or om == 0:
        return None
    ratio = om / bm
    if 'max_ratio' in fig:
        met = 'yes' if ratio <= fig['max_ratio'] else 'NO'
    elif 'min_speedup' not in fig:
        met = '-'
    elif fig['min_speedup'] > 1:
        met = 'yes' if ratio <= 1.0 / fig['min_speedup'] else 'NO'
    else:
        met = 'yes' if ratio < 1.0 else 'NO'  # "faster than"
    # Memory is shown as a ratio: "faster" would not say what it is.
    as_ratio = 'max_ratio' in fig or 'bytes' in fig.get('counter', '')
    shown = f"{ratio:.2f}x" if as_ratio else (
        f"{bm / om:.1f}x faster" if bm >= om else f"{om / bm:.1f}x slower")
    return (f"{om:.3g}{unit}", f"{bm:.3g}{unit}", shown, met, o, b)


def markdown(rows):
    w = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
    for i, r in enumerate(rows):
        print('| ' + ' | '.join(c.ljust(w[j]) for j, c in enumerate(r)) + ' |')
        if i == 0:
            print('|-' + '-|-'.join('-' * x for x in w) + '-|')


def runs_text(o, b):
    text = ' '.join(f"{v:.3g}" for v in o)
    return text + (' / ' + ' '.join(f"{v:.3g}" for v in b) if b else '')


def table(folder, figures_file):
    figures = json.load(open(figures_file))
    results = {log: load(os.path.join(folder, log)) for log, _ in LOGS}
    head = ["figure", "target"]
    for _, title in LOGS:
        head += [f"{title}: ours", "baseline", "ratio", "met"]
    rows, runs = [tuple(head)], []
    for fig in figures:
        cells, seen = [fig['figure'], fig['target']], False
        for log, _ in LOGS:
            j = judge(fig, results[log]) if log in fig.get('logs', [l for l, _ in LOGS]) else None
            if j is None:
                cells += ['-', '-', '-', 'not measured' if log in fig.get('logs', [log]) and results[log] else '-']
                continue
            seen = True
            cells += list(j[:4])
            runs.append(f"- {fig['figure']}, {dict(LOGS)[log]}: {runs_text(j[4], j[5])}")
        if seen:
            rows.append(tuple(cells))
    markdown(rows)
    print()
    print("Every run (ours / baseline, in the order run):")
    print()
    print('\n'.join(runs))


GROWTH = [  # title, benchmark, the figure a record at a count
    ("load, view rebuilt (warm): ns a record", 'BM_LoadLogFile_Ours', None, lambda v, c: v * 1e6 / c),
    ("load, first in a fresh process: ns a record", 'BM_LoadLogFileCold_Ours', None, lambda v, c: v * 1e6 / c),
    ("load, whole idehost process: ns a record", 'BM_LoadProcess_Ours', None, lambda v, c: v * 1e6 / c),
    ("filter pass, a word: ns a line", 'BM_FilterWord_Ours', 'ns_per_line', lambda v, c: v),
    ("filter pass, an alternation: ns a line", 'BM_FilterAlternation_Ours', 'ns_per_line', lambda v, c: v),
    ("filter pass, no match: ns a line", 'BM_FilterNoMatch_Ours', 'ns_per_line', lambda v, c: v),
    ("memory per record, resident, window shown: bytes", 'BM_MemoryPerRecord_Ours', 'bytes_per_record',
     lambda v, c: v),
    ("memory a load adds: bytes a record", 'BM_LoadMemory_Ours', 'bytes_added', lambda v, c: v / c),
    ("peak memory while loading: bytes a record", 'BM_LoadMemory_Ours', 'peak_added', lambda v, c: v / c),
]


def growth(small_folder, big_folder, n):
    head = ["figure", "target"]
    for _, title in LOGS:
        head += [f"{title}: at 1,000,000", f"at {n:,}", "ratio", "met"]
    rows = [tuple(head)]
    for title, name, counter, per in GROWTH:
        cells, seen = [title, 'at most 1.2x'], False
        for log, _ in LOGS:
            a = values(load(os.path.join(small_folder, log)), name, counter)
            b = values(load(os.path.join(big_folder, log)), name, counter)
            if a is None or b is None:
                cells += ['-', '-', '-', '-']
                continue
            seen = True
            x, y = per(statistics.median(a), 1000000), per(statistics.median(b), n)
            ratio = y / x if x else float('inf')
            cells += [f"{x:.3g}", f"{y:.3g}", f"{ratio:.2f}x", 'yes' if ratio <= 1.2 else 'NO']
        if seen:
            rows.append(tuple(cells))
    markdown(rows)


if __name__ == '__main__':
    if len(sys.argv) == 4 and sys.argv[1] == 'table':
        table(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 5 and sys.argv[1] == 'growth':
        growth(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    else:
        sys.exit(__doc__)
