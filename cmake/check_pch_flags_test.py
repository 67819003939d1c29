#!/usr/bin/env python3
"""check_pch_flags.py on small compile databases: flags that differ from the PCH's are refused."""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PCH = "/b/t.dir/cmake_pch.hxx"
LAUNCHER = "env CCACHE_SLOPPINESS=pch_defines,time_macros /usr/bin/ccache /usr/bin/c++"
BUILD = f"{LAUNCHER} -DA=1 -I/s/inc -O2 -Wall -std=c++23 -Winvalid-pch -x c++-header -include {PCH} -o {PCH}.gch -c {PCH}.cxx"


def user(flags, pch=PCH):
    return f"{LAUNCHER} {flags} -Winvalid-pch -include {pch} -MD -MT u.o -MF u.o.d -o u.o -c /s/u.cpp"


# (case, user command, expected exit status)
CASES = [
    ("same flags", user("-DA=1 -I/s/inc -O2 -Wall -std=c++23"), 0),
    ("other macros and include paths", user("-DB=2 -I/s/other -isystem /usr/x -O2 -Wall -std=c++23"), 0),
    ("an optimisation level of its own", user("-DA=1 -I/s/inc -O2 -Wall -std=c++23 -O1"), 1),
    ("a floating-point option of its own", user("-DA=1 -I/s/inc -O2 -Wall -std=c++23 -ffp-contract=off"), 1),
    ("the flags in another order", user("-DA=1 -I/s/inc -std=c++23 -Wall -O2"), 1),
    ("a PCH no command makes", user("-DA=1 -I/s/inc -O2 -Wall -std=c++23", "/b/gone.dir/cmake_pch.hxx"), 1),
]

failed = 0
with tempfile.TemporaryDirectory() as tmp:
    for case, command, expected in CASES:
        db = os.path.join(tmp, "compile_commands.json")
        with open(db, "w") as f:
            json.dump([{"directory": "/b", "command": BUILD, "file": PCH + ".cxx"},
                       {"directory": "/b", "command": command, "file": "/s/u.cpp"}], f)
        run = subprocess.run([sys.executable, os.path.join(HERE, "check_pch_flags.py"), db],
                             capture_output=True, text=True)
        if run.returncode != expected or (expected and "/s/u.cpp" not in run.stdout):
            print(f"FAIL {case}: exit {run.returncode}, expected {expected}\n{run.stdout}{run.stderr}")
            failed += 1
sys.exit(1 if failed else 0)
