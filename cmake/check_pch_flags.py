#!/usr/bin/env python3
"""Checks that every unit compiled with a precompiled header has the flags the PCH was built with.

GCC takes a .gch built at -O2 into a -O1 unit without a word (-Winvalid-pch stays silent) and then
compiles the header's functions at -O2; -ffp-contract=off is lost the same way. Include paths and
-D macros may differ (GCC checks the macros the PCH uses itself); every other option must be the
same, in the same order.

Usage: check_pch_flags.py <compile_commands.json>
Exit status 0 when every PCH user matches, 1 otherwise (one line per offence).
"""
import json
import shlex
import sys

PCH_SUFFIX = "cmake_pch.hxx"


def split(entry):
    return entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])


def pch_and_flags(args):
    """The PCH header a command uses or builds (or None) and its flags that must match."""
    pch, flags, i = None, [], 0
    # Skip the launcher (env ..., ccache) up to the compiler itself.
    while i < len(args) and not args[i].endswith(("c++", "g++", "clang++")):
        i += 1
    i += 1
    while i < len(args):
        a = args[i]
        if a in ("-o", "-MT", "-MF", "-c") or (a == "-x" and i + 1 < len(args)):
            i += 2
            continue
        if a == "-include" and i + 1 < len(args):
            if args[i + 1].endswith(PCH_SUFFIX):
                pch = args[i + 1]
            else:
                flags += [a, args[i + 1]]
            i += 2
            continue
        if a in ("-I", "-isystem", "-D"):
            i += 2
            continue
        if a.startswith(("-I", "-isystem", "-D", "-MD", "-Winvalid-pch")):
            i += 1
            continue
        flags.append(a)
        i += 1
    return pch, flags


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-3], file=sys.stderr)
        return 2
    with open(sys.argv[1]) as f:
        entries = json.load(f)
    built = {}  # PCH header -> flags of its build
    users = []
    for entry in entries:
        pch, flags = pch_and_flags(split(entry))
        if pch is None:
            continue
        if entry["file"].endswith(PCH_SUFFIX + ".cxx"):
            built[pch] = flags
        else:
            users.append((entry["file"], pch, flags))
    faults = 0
    for source, pch, flags in users:
        if pch not in built:
            print(f"{source}: uses {pch}, which no command of this build makes")
            faults += 1
        elif flags != built[pch]:
            print(f"{source}: flags {' '.join(flags)} differ from its PCH's ({' '.join(built[pch])}, {pch}); "
                  "a source with options of its own must skip the PCH (cmake/Pch.cmake)")
            faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
