"""The bench's rows over real units and trees, and the pool's threads.

The corpus is Lazarus's sources as Debian installs them (lazarus-src-2.2:
/usr/share/lazarus or /usr/lib/lazarus/default), plus the trees named in
$BENCH_TREES (folders separated by ":"), such as public Delphi and Lazarus
projects checked out for measuring. A row whose corpus or tool is missing is
skipped with the reason.
"""

import os
import shutil
import statistics
import subprocess
import time

LAZARUS_SOURCES = ["/usr/share/lazarus", "/usr/lib/lazarus/default"]
UNIT_EXTENSIONS = (".pas", ".pp", ".dpr")
FORM_EXTENSIONS = (".lfm", ".dfm", ".fmx", ".xfm")
# Runs of each command per unit, in alternating order; the minimum counts.
UNIT_RUNS = 7
# Units of the in-place and standard-input rows: the largest, and the largest
# of those with bytes beyond ASCII.
SAMPLE_UNITS = 10
# The IDE row's unit: this many component lines, a fifth of them accented.
IDE_LINES = 3000
RG = ["rg", "-c", "-F", "class(TForm)", "--no-ignore", "--hidden", "--iglob", "*.pas",
      "--iglob", "*.pp", "--iglob", "*.dpr"]


def trees():
    """(name, folder) of each tree of the corpus that is there."""
    found = []
    for folder in LAZARUS_SOURCES:
        if os.path.isdir(folder):
            found.append(("Lazarus", os.path.realpath(folder)))
            break
    for folder in os.environ.get("BENCH_TREES", "").split(os.pathsep):
        if folder and os.path.isdir(folder):
            found.append((os.path.basename(os.path.normpath(folder)), os.path.abspath(folder)))
    return found


def form_units(folder):
    """The units below folder with a form file beside them, in name order."""
    units = []
    for here, dirs, files in os.walk(folder):
        dirs[:] = sorted(d for d in dirs if not d.startswith("."))
        stems = {os.path.splitext(f)[0] for f in files
                 if os.path.splitext(f)[1].lower() in FORM_EXTENSIONS}
        for f in sorted(files):
            stem, extension = os.path.splitext(f)
            if extension.lower() in UNIT_EXTENSIONS and stem in stems:
                units.append(os.path.join(here, f))
    return units


def count_units(folder):
    """The units a walk of folder takes, about: hidden folders left out."""
    count = 0
    for _, dirs, files in os.walk(folder):
        dirs[:] = [d for d in dirs if not d.startswith(".")]
        count += sum(1 for f in files if os.path.splitext(f)[1].lower() in UNIT_EXTENSIONS)
    return count


def beyond_ascii(name):
    with open(name, "rb") as f:
        return any(byte >= 0x80 for byte in f.read())


def spawn(argv, stdin=None, stdout=os.devnull):
    """The wall time of one run of argv, its input and output redirected."""
    actions = [(os.POSIX_SPAWN_OPEN, 1, stdout, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
               (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]
    if stdin:
        actions.append((os.POSIX_SPAWN_OPEN, 0, stdin, os.O_RDONLY, 0))
    started = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
    os.waitpid(pid, 0)
    return time.perf_counter() - started


def least_of_alternating(commands, runs):
    """The least wall time of each of commands ((argv, stdin, prepare) each),
    run `runs` times in turns that alternate their order."""
    least = [float("inf")] * len(commands)
    for r in range(runs):
        order = list(range(len(commands)))
        if r % 2:
            order.reverse()
        for k in order:
            argv, stdin, prepare = commands[k]
            if prepare:
                prepare()
            least[k] = min(least[k], spawn(argv, stdin))
    return least


def worst_row(b, figure, what, pairs, target):
    """A row of the worst ratio of pairs ((name, this, baseline) in seconds),
    and an explanatory one of their median."""
    ratios = sorted(((this / base, name, this, base) for name, this, base in pairs), reverse=True)
    ratio, name, this, base = ratios[0]
    b.add_ratio(figure, f"{what}: the worst of {len(pairs):,} units ({os.path.basename(name)})",
                f"{this * 1000:.2f} ms", f"{base * 1000:.2f} ms", [ratio], target)
    median = statistics.median(r[0] for r in ratios)
    b.add_ratio(f"({figure})", "the same, the median unit", "-", "-", [median], None)


def one_unit(b, corpus):
    """U1: `--check FILE` of each form unit of the corpus against `cat FILE`."""
    sorter = b.program("cli", "quorvel-sort")
    cat = shutil.which("cat")
    units = [u for _, folder in corpus for u in form_units(folder)]
    if b.smoke:
        units = units[:3]
    print(f"U1: --check of each of {len(units):,} form units vs cat, the least of "
          f"{UNIT_RUNS} alternating runs ...", flush=True)
    runs = 1 if b.smoke else UNIT_RUNS
    pairs = []
    for unit in units:
        this, base = least_of_alternating([([sorter, "--check", unit], None, None),
                                           ([cat, unit], None, None)], runs)
        pairs.append((unit, this, base))
    worst_row(b, "U1", "`quorvel-sort --check FILE` vs `cat FILE`", pairs, 1.5)
    return units


def sample(units):
    """The largest units, and the largest of those beyond ASCII."""
    by_size = sorted(units, key=os.path.getsize, reverse=True)
    accented = [u for u in by_size if beyond_ascii(u)]
    largest = by_size[:SAMPLE_UNITS]
    return largest + [u for u in accented[:SAMPLE_UNITS] if u not in largest]


def in_place_and_stdin(b, units):
    """U2: sorting a unit in place vs writing its bytes back the same way;
    U3: `quorvel-sort -` vs `cat` from standard input to a file."""
    sorter = b.program("cli", "quorvel-sort")
    copy = b.program("bench", "quorvel-copy-twice")
    cat = shutil.which("cat")
    chosen = sample(units)[:2 if b.smoke else None]
    print(f"U2, U3: {len(chosen)} units sorted in place and from standard input ...", flush=True)
    runs = 1 if b.smoke else UNIT_RUNS
    work = os.path.join(b.scratch, "InPlace.pas")
    out = os.path.join(b.scratch, "out.pas")
    in_place, stdin = [], []
    for unit in chosen:
        fresh = lambda: shutil.copyfile(unit, work)
        this, base = least_of_alternating([([sorter, work], None, fresh),
                                           ([copy, "--once", work], None, fresh)], runs)
        in_place.append((unit, this, base))
        this, base = least_of_alternating([([sorter, "-"], unit, None),
                                           ([cat], unit, None)], runs)
        stdin.append((unit, this, base))
    worst_row(b, "U2", "sorting FILE in place vs `quorvel-copy-twice --once FILE` (one synced "
              "write)", in_place, 1.5)
    worst_row(b, "U3", "`quorvel-sort - <FILE` vs `cat <FILE`", stdin, 1.5)


def ide(b):
    """U4: the IDE package's command (quorvel-sort with the unit on standard
    input, as the package runs it) on a 3,000-line block, against cat."""
    sorter = b.program("cli", "quorvel-sort")
    cat = shutil.which("cat")
    lines = 300 if b.smoke else IDE_LINES
    print(f"U4: the IDE command on a {lines:,}-line block ...", flush=True)
    rows = []
    for name, accented in (("Ascii", "0"), ("Accented", "20")):
        unit = os.path.join(b.scratch, f"Ide{name}.pas")
        subprocess.run([b.program("bench", "quorvel-make-units"), "unit", unit, str(lines), "5",
                        accented], check=True)
        t = [least_of_alternating([([sorter, "--keep-line-ends", "--stdin-filename", unit, "-"],
                                    unit, None), ([cat], unit, None)], 1 if b.smoke else 5)
             for _ in range(1 if b.smoke else 3)]
        rows.append((name, [r[0] for r in t], [r[1] for r in t]))
    for name, this, base in rows:
        b.add(f"U4{'a' if name == 'Ascii' else 'b'}",
              f"the IDE command on {lines:,} component lines"
              f"{', a fifth accented' if name == 'Accented' else ''} vs `cat`", this, base, 1.5)


def tree_rows(b, corpus):
    """T1: `--check DIR` against ripgrep reading the same units; T2: sorting
    a copy of the tree in place against that check."""
    sorter = b.program("cli", "quorvel-sort")
    if shutil.which("rg") is None:
        print("T1, T2: skipped (no ripgrep)")
        return
    for name, folder in corpus[:1] if b.smoke else corpus:
        print(f"T1: {name}'s tree, --check vs ripgrep ...", flush=True)
        t = b.side_by_side(f"t1.{name}", [
            ("check", f"{sorter} --check {folder}", None),
            ("rg", " ".join(RG + [folder]), None),
        ], runs=5)
        b.add(f"T1 {name}", f"`quorvel-sort --check DIR` vs ripgrep ({name}, "
              f"{count_units(folder):,} units)", t["check"], t["rg"], 1.0)
        copy = os.path.join(b.scratch, "tree-copy")
        original = os.path.join(b.scratch, "tree-original")
        copy_units(folder, original)
        prepare = f"sh -c 'rm -rf {copy} && cp -a {original} {copy}'"
        print(f"T2: {name}'s tree sorted in place vs checked ...", flush=True)
        t = b.side_by_side(f"t2.{name}", [
            ("sort", f"{sorter} {copy}", prepare),
            ("check", f"{sorter} --check {copy}", prepare),
        ], runs=3)
        b.add(f"T2 {name}", "sorting a copy of that tree in place vs checking it", t["sort"],
              t["check"], 1.5)
        shutil.rmtree(copy, ignore_errors=True)
        shutil.rmtree(original, ignore_errors=True)


def copy_units(folder, target):
    """Copies the units and form files below folder to target."""
    for here, dirs, files in os.walk(folder):
        dirs[:] = [d for d in dirs if not d.startswith(".")]
        for f in files:
            if os.path.splitext(f)[1].lower() in UNIT_EXTENSIONS + FORM_EXTENSIONS:
                to = os.path.join(target, os.path.relpath(here, folder))
                os.makedirs(to, exist_ok=True)
                shutil.copy2(os.path.join(here, f), to, follow_symlinks=False)


def threads(b):
    """P1: the threads a run starts when the process may use one CPU, and
    three (taskset), on the 1M-line unit (strace counts them)."""
    if shutil.which("strace") is None or shutil.which("taskset") is None:
        print("P1: skipped (no strace or taskset)")
        return
    sorter = b.program("cli", "quorvel-sort")
    print("P1: the pool's threads under taskset ...", flush=True)
    for figure, cpus, target in (("P1", "0", 0), ("P1b", "0-2", 2)):
        log = os.path.join(b.scratch, "threads.txt")
        subprocess.run(["taskset", "-c", cpus, "strace", "-f", "-qq", "-o", log, "-e",
                        "trace=clone,clone3", sorter, "--check", "huge.orig"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(log) as f:
            started = sum(1 for line in f if "clone" in line and "= " in line)
        b.add_ratio(figure, f"threads started by `--check` of the {b.size('huge'):,}-line unit "
                    f"under `taskset -c {cpus}` (the ratio is the count)", f"{started}",
                    f"≤ {target}", [started], target)


def rows(b):
    """Every row of this module; the corpus's rows only where it is there."""
    corpus = trees()
    if corpus:
        units = one_unit(b, corpus)
        in_place_and_stdin(b, units)
        tree_rows(b, corpus)
    else:
        print("U1-U3, T1, T2: skipped (no Lazarus sources: apt-get install lazarus-src-2.2)")
    ide(b)
    threads(b)
