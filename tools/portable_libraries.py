#!/usr/bin/env python3
"""Gathers the libraries a portable build of the game carries: every library that the programs
given need, and the libraries those need in turn, found in a system's root and copied under their
sonames into one folder. The system's own are left to the system, and so is all they need:

- what must be the system's, the C library and its parts, the program loader, the C++ runtime
  (the GL drivers are C++ and need the system's own), GL and its dispatch, libdrm and libgbm (the
  GPU's), and the X11 client library with xcb;
- what every desktop has: Wayland's client libraries, X11's usual extensions, xkbcommon, zlib,
  FreeType, ALSA's and PulseAudio's client libraries.

    tools/portable_libraries.py --root ROOT --triplet TRIPLET --into FOLDER PROGRAM...

prints a line for each library carried: its soname and the file it was copied from. Reads ELF files
with readelf, so it serves any architecture's root.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

SYSTEMS_OWN = [
    r"libc\.so\..*", r"libm\.so\..*", r"libmvec\.so\..*", r"libpthread\.so\..*", r"libdl\.so\..*", r"librt\.so\..*",
    r"libresolv\.so\..*", r"libutil\.so\..*", r"ld-linux.*\.so\..*", r"ld64\.so\..*",
    r"libstdc\+\+\.so\..*", r"libgcc_s\.so\..*",
    r"libGL\.so\..*", r"libGLX\.so\..*", r"libEGL\.so\..*", r"libGLdispatch\.so\..*", r"libOpenGL\.so\..*",
    r"libGLESv2\.so\..*", r"libGLESv1_CM\.so\..*", r"libdrm\.so\..*", r"libgbm\.so\..*",
    r"libX11\.so\..*", r"libX11-xcb\.so\..*", r"libxcb.*\.so\..*",
]
EVERY_DESKTOPS = [
    r"libwayland-(client|egl|cursor)\.so\..*",
    r"libX(ext|randr|i|cursor|fixes|render|inerama|ss)\.so\..*",
    r"libxkbcommon\.so\..*", r"libz\.so\..*", r"libfreetype\.so\..*", r"libasound\.so\..*", r"libpulse\.so\..*",
]
LEFT_TO_THE_SYSTEM = re.compile("|".join("(%s)" % pattern for pattern in SYSTEMS_OWN + EVERY_DESKTOPS))


def needed(path):
    out = subprocess.run(["readelf", "-d", "--wide", path], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", required=True, help="the system's root: / for this one")
    parser.add_argument("--triplet", required=True, help="its multiarch triplet: x86_64-linux-gnu")
    parser.add_argument("--into", required=True)
    parser.add_argument("programs", nargs="+")
    arguments = parser.parse_args()
    folders = [os.path.join(arguments.root, folder.lstrip("/")) for folder in
               ("/usr/lib/" + arguments.triplet, "/lib/" + arguments.triplet, "/usr/lib", "/lib")]
    carried, waiting = {}, [soname for program in arguments.programs for soname in needed(program)]
    while waiting:
        soname = waiting.pop()
        if soname in carried or LEFT_TO_THE_SYSTEM.fullmatch(soname):
            continue
        found = next((os.path.join(folder, soname) for folder in folders
                      if os.path.exists(os.path.join(folder, soname))), None)
        if not found:
            sys.exit("portable_libraries: %s is needed and is not in %s" % (soname, arguments.root))
        carried[soname] = found
        shutil.copyfile(found, os.path.join(arguments.into, soname))
        waiting += needed(found)
    for soname, found in sorted(carried.items()):
        print(soname, os.path.realpath(found))


if __name__ == "__main__":
    main()
