#!/usr/bin/env python3
"""Each refused include stops the compile of a library that must not reach it: the probe is
compiled with the exact command of one of the library's own sources."""
import json, os, shlex, subprocess, sys, tempfile

build_dir = sys.argv[1]
commands = json.load(open(os.path.join(build_dir, "compile_commands.json")))

# (a source of the library, the include it must refuse)
cases = [
    ("sampling/RawCapture.cpp", "#include <qcustomplot.h>"),
    ("sampling/RawCapture.cpp", "#include <QtWidgets/QWidget>"),
    ("sampling/RawCapture.cpp", "#include \"TChart.h\""),
    ("core/SlotState.cpp", "#include <QtGui/QColor>"),
    ("record/RecordedSlot.cpp", "#include \"TStatusBar.h\""),
    ("record/RecordedSlot.cpp", "#include \"AutoSave.h\""),
    ("record/RecordedSlot.cpp", "#include \"ConnectToServer.h\""),
    ("platform/base/Regional.cpp", "#include \"TQuery.h\""),
    ("platform/base/Regional.cpp", "#include <QtSql/QSqlDatabase>"),
    ("platform/database/TQuery.cpp", "#include <QtWidgets/QTableView>"),
    ("platform/database/TQuery.cpp", "#include \"TChart.h\""),
    ("platform/chart/TChart.cpp", "#include \"TQuery.h\""),
    ("platform/chart/TChart.cpp", "#include <QtSql/QSqlQuery>"),
]
# Controls: what the library may reach still compiles, so a refusal above is the rule's doing.
allowed = [
    ("sampling/RawCapture.cpp", "#include \"TQuery.h\""),
    ("record/RecordedSlot.cpp", "#include \"DataFileWriter.h\""),
    ("platform/chart/TChart.cpp", "#include <qcustomplot.h>"),
]

def command_of(source):
    for entry in commands:
        if entry["file"].endswith("/" + source):
            return entry
    sys.exit(f"no compile command for {source}")

failures = 0
with tempfile.TemporaryDirectory() as tmp:
    for (source, include), refused in [(c, True) for c in cases] + [(c, False) for c in allowed]:
        entry = command_of(source)
        probe = os.path.join(tmp, "probe.cpp")
        with open(probe, "w") as f:
            f.write(include + "\nint probe;\n")
        args = shlex.split(entry["command"])
        args = [probe if a == entry["file"] else a for a in args]
        out = args.index("-o")
        args[out + 1] = os.path.join(tmp, "probe.o")
        args = [a for i, a in enumerate(args) if a not in ("-MD",) and args[i - 1] not in ("-MT", "-MF") and a not in ("-MT", "-MF")]
        result = subprocess.run(args, cwd=entry["directory"], capture_output=True, text=True)
        if (result.returncode != 0) != refused:
            print(f"FAIL: {source} {'compiles' if refused else 'does not compile'} with {include}")
            print(result.stderr[:2000])
            failures += 1
        else:
            print(f"ok: {source} {'refuses' if refused else 'takes'} {include}")
sys.exit(1 if failures else 0)
