#!/usr/bin/env bash
# The Debian packages installed on this machine as a user installs them, each program run once,
# then removed and purged: nothing of them may be left. Root only (scripts/test runs it).
#   tests/packages/install-run-purge.sh DEB_DIR SOURCE_DIR
set -euo pipefail
debs="$(cd "$1" && pwd)" source="$(cd "$2" && pwd)"
packages=(zorval zorval-tides zorval-data libzorval-dev python3-zorval)
if [ "$(id -u)" -ne 0 ]; then
  echo "install-run-purge: needs root (apt-get install)" >&2
  exit 1
fi
for package in "${packages[@]}"; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'installed'; then
    echo "install-run-purge: $package is installed already; this test would remove it" >&2
    exit 1
  fi
done
work="$(mktemp -d)"
apt=(apt-get -y -q -o DPkg::Lock::Timeout=300)
# A failure on the way still takes the packages off this machine.
cleanup() {
  "${apt[@]}" purge "${packages[@]}" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
export DEBIAN_FRONTEND=noninteractive

# Every file and folder a package may touch; dpkg's and apt's own records change by design.
snapshot() {
  find /usr /etc /var /opt -xdev \( -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/cache -o -path /var/log \
    -o -path /var/tmp -o -path /var/backups -o -path /var/lib/systemd -o -path /var/spool \) -prune -o -print | sort
}
snapshot >"$work/before"

files=()
for package in "${packages[@]}"; do
  files+=("$(ls "$debs/${package}"_*.deb)")
done
"${apt[@]}" install "${files[@]}" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
for package in "${packages[@]}"; do
  echo "installed $(dpkg-query -W -f='${Package} ${Version}, ${Installed-Size} KiB' "$package")"
done

# The services and their settings file, shipped but not enabled.
for file in /usr/lib/systemd/system/zorval-tides.service /usr/lib/systemd/system/zorval-tides-mqtt.service \
  /etc/zorval/zorval-tides.conf; do
  test -f "$file" || { echo "install-run-purge: $file is not installed" >&2; exit 1; }
done
grep -q '^ExecStart=/usr/bin/zorval-tides serve' /usr/lib/systemd/system/zorval-tides.service
echo "services: zorval-tides.service, zorval-tides-mqtt.service; settings in /etc/zorval/zorval-tides.conf"

# Each program once, from its installed place.
test "$(zorval --version)" = "zorval $(dpkg-query -W -f='${Version}' zorval)"
echo "zorval --version: $(zorval --version)"
zorval-tides predict --station Seattle --from 2027-01-04 --days 1 --time utc >"$work/predict"
grep -q " high " "$work/predict" || { cat "$work/predict"; echo "zorval-tides predicted no high water" >&2; exit 1; }
echo "zorval-tides predict --station Seattle: $(grep -m1 " high " "$work/predict")"
zorval-tides graph --id noaa/9447130 --from 2027-01-04 --days 7 --format png --output "$work/graph.png"
echo "zorval-tides graph: $(stat -c %s "$work/graph.png") bytes"
# python3-zorval: Debian's Python finds the module and the catalogue installed with it.
# Its first high of the day is zorval-tides' (the same height to the hundredth).
first="$(cd / && /usr/bin/python3 -c '
import zorval
e = zorval.station("Seattle").extremes("2027-01-04", "2027-01-04")
high = e[e["type"] == "high"].iloc[0]
print(f"{high.name:%Y-%m-%d %H:%M}Z {high.height:+.2f}")')"
echo "python3 -c 'import zorval', Seattle's first high: $first"
cli_height="$(grep -m1 " high " "$work/predict" | awk '{print $NF == "ft" ? $(NF-1) : $NF}')"
[ "${first##* }" = "$cli_height" ] || { echo "the Python module's high ($first) is not zorval-tides' ($cli_height)" >&2; exit 1; }
# mqtt runs the packaged publisher, which finds the packaged catalogue (it names the unknown id).
mqtt="$(zorval-tides mqtt --id noaa/0 --broker 127.0.0.1:9 2>&1)" && { echo "mqtt with an unknown id succeeded" >&2; exit 1; }
[ "$mqtt" = 'zorval-tides: no station has the id "noaa/0"' ] || { echo "the packaged mqtt said: $mqtt" >&2; exit 1; }
for page in zorval zorval-tides; do
  test -f "/usr/share/man/man1/$page.1.gz"
done
# libzorval-dev: the two consumer projects built against /usr, as a packager's user would.
cp -r "$source/tests/consumer" "$work/consumer"
cmake -S "$work/consumer/cmake" -B "$work/cmake-build" >"$work/consumer.log" 2>&1 &&
  cmake --build "$work/cmake-build" >>"$work/consumer.log" 2>&1 || { cat "$work/consumer.log"; exit 1; }
make -s -C "$work/consumer/pkgconfig" >>"$work/consumer.log" 2>&1 || { cat "$work/consumer.log"; exit 1; }
echo "find_package(zorval): $("$work/cmake-build/next_high" /usr/share/zorval/data 1799020800)"
echo "pkg-config zorval:    $("$work/consumer/pkgconfig/next_high" /usr/share/zorval/data 1799020800)"

"${apt[@]}" remove "${packages[@]}" >>"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
# Then what a removal keeps (configuration files) purged.
dpkg --purge "${packages[@]}" >>"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
for package in "${packages[@]}"; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'installed\|config-files'; then
    echo "install-run-purge: $package is still known to dpkg after the purge" >&2
    exit 1
  fi
done
snapshot >"$work/after"

# What is new since the first list: a path of another package (installed meanwhile by someone
# else, or a dependency apt pulled in) is not ours; anything else is left behind.
left=0
while IFS= read -r path; do
  if owner="$(dpkg-query -S "$path" 2>/dev/null)"; then
    echo "  (new, of ${owner%%:*}: $path)"
  else
    echo "left behind: $path"
    left=$((left + 1))
  fi
done < <(comm -13 "$work/before" "$work/after")
if [ "$left" -gt 0 ]; then
  echo "install-run-purge: $left path(s) left behind" >&2
  exit 1
fi
echo "install-run-purge: installed, ran, purged; $(wc -l <"$work/before") paths before, none of ours after"
