#!/usr/bin/env bash
# cmake --install into a temporary prefix: the programs, the man pages and the catalogue are
# there, and the installed zorval-tides finds its catalogue from a folder without ./data.
#   install-check.sh BUILD_DIR
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
alone="$(mktemp -d)"
trap 'rm -rf "$prefix" "$alone"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/zorval bin/zorval-tides libexec/zorval-tides-mqtt share/man/man1/zorval-tides.1 share/man/man1/zorval.1 \
            share/zorval/data/STATIONS.CSV share/zorval/data/SUBSTA/SUBREG.23 share/zorval/data/NOTES.2 \
            share/bash-completion/completions/zorval-tides share/zsh/vendor-completions/_zorval-tides \
            lib/systemd/system/zorval-tides.service lib/systemd/system/zorval-tides-mqtt.service etc/zorval/zorval-tides.conf; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
cd "$prefix"
out="$("$prefix/bin/zorval-tides" predict --station "Bar Harbor" --from 2027-01-01 --days 1 --time local --format ics)"
grep -q '^BEGIN:VEVENT' <<<"$out" || { echo "the installed program made no calendar" >&2; exit 1; }
# mqtt runs the installed publisher, which finds the same catalogue (it names the unknown id);
# a zorval-tides without it says so.
out="$("$prefix/bin/zorval-tides" mqtt --id noaa/0 --broker 127.0.0.1:9 2>&1)" && { echo "mqtt with an unknown id succeeded" >&2; exit 1; }
[ "$out" = 'zorval-tides: no station has the id "noaa/0"' ] || { echo "the installed mqtt said: $out" >&2; exit 1; }
mkdir "$alone/bin" && cp "$prefix/bin/zorval-tides" "$alone/bin/"
status=0; out="$(timeout 60 "$alone/bin/zorval-tides" mqtt --id noaa/9447130 2>&1)" || status=$?
[ "$status" = 2 ] && [ "$(wc -l <<<"$out")" = 1 ] && grep -q 'zorval-tides-mqtt is not installed' <<<"$out" ||
  { echo "without its publisher, mqtt said (status $status): $out" >&2; exit 1; }
grep -q '^\.TH ZORVAL-TIDES 1' "$prefix/share/man/man1/zorval-tides.1" || { echo "the man page has no title" >&2; exit 1; }
grep -q '^\.TH ZORVAL 1' "$prefix/share/man/man1/zorval.1" || { echo "zorval's man page has no title" >&2; exit 1; }
# Every page another names is installed.
for page in $(sed -n 's/^\.BR \([a-z-]*\) *(1).*/\1/p' "$prefix"/share/man/man1/*.1); do
  [ -e "$prefix/share/man/man1/$page.1" ] || { echo "a man page names $page(1), which is not installed" >&2; exit 1; }
done
echo "installed and run from $prefix"
