#!/usr/bin/env python3
"""The zorval-tides section of README.md run as a reader would run it: its install step, exactly as
written, with HOME in a fresh folder (so ~/.local is there) and the build folder as `build`, then
every command of its sh blocks, exactly as written. Each must succeed, and an output block shown
after a command must be how its output (or the file its --output names) begins.

    readme_examples.py SOURCE_DIR BUILD_DIR
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile


def blocks(section):
    """(language, lines) of each fenced block, in order."""
    found = []
    for match in re.finditer(r"^```(\w*)\n(.*?)^```$", section, re.S | re.M):
        found.append((match.group(1), match.group(2).splitlines()))
    return found


def main():
    source, build = sys.argv[1], os.path.abspath(sys.argv[2])
    readme = open(os.path.join(source, "README.md"), encoding="utf-8").read()
    start = readme.index("## zorval-tides")
    end = readme.index("\n## ", start + 1)
    section = readme[start:end]
    failures = []
    ran = 0
    with tempfile.TemporaryDirectory() as folder:
        home = os.path.join(folder, "home")
        os.mkdir(home)
        os.symlink(build, os.path.join(folder, "build"))
        env = {"HOME": home, "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}
        exports = []  # the README's export lines hold for the commands after them
        last = None
        for language, lines in blocks(section):
            if language == "sh":
                for line in lines:
                    if line.startswith("export "):
                        exports.append(line)
                        continue
                    script = "\n".join(["set -e"] + exports + [line])
                    done = subprocess.run(["bash", "-c", script], cwd=folder, env=env, capture_output=True,
                                          text=True, timeout=120)
                    ran += 1
                    if done.returncode != 0:
                        failures.append(f"{line}: status {done.returncode}: {done.stderr.strip()}")
                    last = (line, done.stdout)
            elif language == "" and last is not None:
                line, out = last
                words = shlex.split(line)
                if "--output" in words:
                    with open(os.path.join(folder, words[words.index("--output") + 1]), encoding="utf-8") as f:
                        out = f.read()
                got = [l.rstrip("\r") for l in out.splitlines()][: len(lines)]
                if got != lines:
                    failures.append(f"{line}: shows\n  " + "\n  ".join(lines) + "\nbut gives\n  " + "\n  ".join(got))
                last = None
        # The commands were the installed program's.
        which = subprocess.run(["bash", "-c", "\n".join(exports + ["command -v zorval-tides"])], env=env,
                               capture_output=True, text=True)
        if which.stdout.strip() != os.path.join(home, ".local/bin/zorval-tides"):
            failures.append(f"zorval-tides is {which.stdout.strip()!r}, not the one installed under ~/.local")
    if ran < 5:
        failures.append(f"only {ran} commands found in the zorval-tides section")
    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"{ran} commands of the README run")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
