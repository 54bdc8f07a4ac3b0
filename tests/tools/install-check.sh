#!/usr/bin/env bash
# cmake --install into a temporary prefix: the programs, the extras library, the man page and
# the catalogue are there, and the installed zorval-tides finds its catalogue and its extras
# from a folder without ./data.
#   install-check.sh BUILD_DIR
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/zorval bin/zorval-tides lib/zorval/zorval-tides-extras.so share/man/man1/zorval-tides.1 \
            share/zorval/data/STATIONS.CSV share/zorval/data/SUBSTA/SUBREG.23 share/zorval/data/NOTES.2; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
cd "$prefix"
out="$("$prefix/bin/zorval-tides" predict --station "Bar Harbor" --from 2027-01-01 --days 1 --time local --format ics)"
grep -q '^BEGIN:VEVENT' <<<"$out" || { echo "the installed program made no calendar" >&2; exit 1; }
grep -q '^\.TH ZORVAL-TIDES 1' "$prefix/share/man/man1/zorval-tides.1" || { echo "the man page has no title" >&2; exit 1; }
echo "installed and run from $prefix"
