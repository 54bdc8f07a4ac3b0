#!/bin/sh
# Writes zorval-tides' answers to a fixed set of commands and API requests, one file each, into
# a folder: run it with the program before and after a change to the writers, then compare the
# two folders (cmp, diff -r). Every form, clock, unit, filter, station kind and method is asked,
# over several zones and years. Nothing depends on the moment it is run: every range and instant
# is given, and a calendar's DTSTAMP (the moment it was made) is written as "DTSTAMP:-".
#
#   tests/tools/output-corpus.sh <zorval-tides> <output folder> [catalogue folder]
set -u

if [ $# -lt 2 ]; then
  echo "usage: $0 <zorval-tides> <output folder> [catalogue folder]" >&2
  exit 2
fi
program=$1
out=$2
data=${3:-$(cd "$(dirname "$0")/../.." && pwd)/data}
mkdir -p "$out" || exit 2

count=0
# run NAME ARGS...: the program's standard output, then its standard error and exit status.
run() {
  name=$1
  shift
  count=$((count + 1))
  "$program" --data "$data" "$@" >"$out/$name.out" 2>"$out/$name.err"
  echo "exit $?" >>"$out/$name.err"
  sed -i 's/^DTSTAMP:.*/DTSTAMP:-/' "$out/$name.out"
}

SEA="--id noaa/9447130"            # Seattle, a NOAA reference in feet, America/Los_Angeles
DOV="--id ticon/dover-dov-gbr-bodc"  # Dover, metres, Europe/London
SUB="--id noaa/8417377"            # a NOAA subordinate, America/New_York
CHA="--id ticon/chatham-079-nzl-uhslc_fd"  # Pacific/Chatham, +12:45 and +13:45
LHI="--id ticon/lord_howe_island-57720-aus-bom"  # Australia/Lord_Howe, a half hour of summer time
CUR="--id noaa/PUG1516"            # a current reference
CSUB="--id noaa/ACT0091"           # a current subordinate

# Search in every form.
for f in text csv json; do
  run search-seattle-$f --format $f search seattle
  run search-dover-uk-$f --format $f search dover uk
  run search-near-$f --format $f search --near 47.6,-122.4 --count 5
  run search-current-$f --format $f search --kind current --near 44.9,-67 --count 3
done
run search-words search port washington
run search-accents search "cote d'ivoire"
run search-none search qqqzzz

# Highs and lows in every form, clock and unit.
for f in text csv json ics; do
  run sea-$f --format $f predict $SEA --from 2027-01-05 --days 3
  run dov-$f --format $f predict $DOV --from 2027-03-28 --days 2
  run sub-$f --format $f predict $SUB --from 2027-11-06 --days 3
  run cur-$f --format $f predict $CUR --from 2027-06-01 --days 2
  run csub-$f --format $f predict $CSUB --from 2027-06-01 --days 2
  run sea-moon-sun-$f --format $f predict $SEA --from 2027-06-20 --days 2 --moon --sun
  run sea-level-$f --format $f predict $SEA --from 2027-01-05 --days 2 --level 5.5
  run sea-interval-$f --format $f predict $SEA --from 2027-01-05 --days 1 --interval 30
  run dov-datum-$f --format $f predict $DOV --from 2027-01-05 --days 2 --datum MSL
  run sea-table-$f --format $f predict $SEA --from 2027-01-05 --days 3 --method table
  run sub-table-$f --format $f predict $SUB --from 2027-01-05 --days 3 --method table --moon
  run cur-interval-$f --format $f predict $CUR --from 2027-06-01 --days 1 --interval 60
done
for t in station utc local; do
  run sea-time-$t predict $SEA --from 2027-03-13 --days 3 --time $t
  run cha-time-$t --format json predict $CHA --from 2027-04-03 --days 3 --time $t
  run lhi-time-$t --format csv predict $LHI --from 2027-10-02 --days 3 --time $t
  run cur-time-$t --format csv predict $CUR --from 2027-03-13 --days 2 --time $t
done
for u in ft m; do
  run sea-units-$u --format csv predict $SEA --from 2027-01-05 --days 2 --units $u
  run dov-units-$u --format json predict $DOV --from 2027-01-05 --days 2 --units $u
  run sea-table-units-$u predict $SEA --from 2027-01-05 --days 2 --method table --units $u
done
for u in kn m/s; do
  run cur-units-$(echo $u | tr / _) --format json predict $CUR --from 2027-06-01 --days 1 --units $u
done
for o in high low; do
  run sea-only-$o --format csv predict $SEA --from 2027-01-05 --days 4 --only $o
  run sea-table-only-$o predict $SEA --from 2027-01-05 --days 4 --only $o --method table
done
for o in slack max; do
  run cur-only-$o --format ics predict $CUR --from 2027-06-01 --days 2 --only $o
done
run sea-below --format csv predict $SEA --from 2027-01-05 --days 7 --below 0
run sea-above --format json predict $SEA --from 2027-01-05 --days 7 --above 11.5
run sea-daylight --format csv predict $SEA --from 2027-01-05 --days 4 --daylight
run sea-daylight-civil --format ics predict $SEA --from 2027-01-05 --days 4 --daylight civil --sun
run dov-daylight-nautical predict $DOV --from 2027-01-05 --days 4 --daylight nautical --sun
run sea-to predict $SEA --from 2027-12-30 --to 2028-01-02
run sea-level-m --format json predict $SEA --from 2027-01-05 --days 2 --level 2 --units m
run sea-level-neg predict $SEA --from 2027-01-05 --days 2 --level -1.0
run sea-level-exp predict $SEA --from 2027-01-05 --days 1 --level 1e17
run dov-level-datum --format csv predict $DOV --from 2027-01-05 --days 2 --level 0.5 --datum MSL
run sea-interval-1440 --format json predict $SEA --from 2027-01-05 --days 3 --interval 1440
run sea-interval-6 --format csv predict $SEA --from 2027-01-05 --days 1 --interval 6 --time utc
run sea-interval-ics --format ics predict $SEA --from 2027-01-05 --days 1 --interval 120
run sub-moon --format json predict $SUB --from 2027-02-01 --days 5 --moon
run sub-sun --format ics predict $SUB --from 2027-02-01 --days 2 --sun --time local
run near-tide --format json predict --near 51.1,1.3 --from 2027-01-05 --days 1
run near-current --format csv predict --near 47.6,-122.4 --kind current --from 2027-01-05 --days 1
run name-seattle --format json predict --station Seattle --from 2027-01-05 --days 1
run name-current --format json predict --station "Alki Point (NOAA PUG1516)" --from 2027-01-05 --days 1
run table-moon-json --format json predict $SEA --from 2027-02-01 --days 10 --method table --moon

# Years far apart, and ten years.
for y in 1900 1970 2000 2038 2100; do
  run sea-year-$y --format csv predict $SEA --from $y-01-01 --days 2
  run dov-year-$y --format ics predict $DOV --from $y-06-30 --days 2 --time local
  run cur-year-$y --format json predict $CUR --from $y-02-28 --days 2
done
run sea-table-1999 predict $SEA --from 1999-12-30 --days 4 --method table
run sea-ten-years --format csv predict $SEA --from 2027-01-01 --days 3652
run cur-year --format csv predict $CUR --from 2027-01-01 --days 365
run sea-year-ics --format ics predict $SEA --from 2027-01-01 --days 365

# The water at an instant.
for f in text csv json; do
  run at-sea-$f --format $f at $SEA 2027-01-05T12:00
  run at-cur-$f --format $f at $CUR 2027-01-05T12:00
  run at-dov-$f --format $f at $DOV 2027-07-01T09:30 --time local --units ft
done
run at-sea-utc at $SEA 2027-01-05T20:00 --time utc
run at-sea-datum --format json at $SEA 2027-01-05T20:00 --datum MSL
run at-csub at $CSUB 2027-06-01T08:00 --units m/s
run at-cha --format json at $CHA 2027-04-04T02:30 --time local

# The graph as SVG (its inputs), tide and current.
run graph-sea graph $SEA --from 2027-01-05 --days 2
run graph-cur graph $CUR --from 2027-01-05 --days 1 --units m/s
run graph-dov graph $DOV --from 2027-03-27 --days 3 --time local --width 600 --height 300

# Refusals: the texts people read.
run err-both predict $SEA --station Seattle --days 1
run err-units predict $SEA --units yd --days 1
run err-cur-units predict $CUR --units ft --days 1
run err-days predict $SEA --days 0
run err-from predict $SEA --from 2027-13-01
run err-only predict $CUR --only high --days 1
run err-level-cur predict $CUR --level 1 --days 1
run err-level predict $SEA --level abc --days 1
run err-interval predict $SEA --interval 0 --days 1
run err-station predict --station qqqzzz --days 1
run err-ambiguous predict --station port --days 1
run err-id predict --id noaa/0 --days 1
run err-at at $SEA 2027-01-05T25:00
run err-table-level predict $SEA --method table --level 3 --days 1
run err-datum predict $SEA --datum XYZ --days 1
run err-near search --near 95,0

# The API of the server, on a free port of this computer.
fifo=$out/.serve
rm -f "$fifo"
mkfifo "$fifo" || exit 2
"$program" serve --data "$data" --listen 127.0.0.1:0 >"$fifo" 2>/dev/null &
server=$!
exec 3<"$fifo"
read -r line <&3
port=$(echo "$line" | sed -n 's#^serving http://127.0.0.1:\([0-9]*\)/$#\1#p')
api() {
  name=$1
  count=$((count + 1))
  curl -s -o "$out/api-$name.out" -w '%{http_code} %{content_type}\n' "http://127.0.0.1:$port$2" >"$out/api-$name.err"
  sed -i 's/^DTSTAMP:.*/DTSTAMP:-/' "$out/api-$name.out"
}
if [ -n "$port" ]; then
  api search '/api/search?q=seattle'
  api search-count '/api/search?q=port&count=5'
  api nearest '/api/nearest?lat=47.6&lon=-122.4&count=3'
  api station '/api/station?id=noaa/9447130'
  api station-cur '/api/station?id=noaa/PUG1516'
  api extremes '/api/extremes?id=noaa/9447130&from=2027-01-05&days=3'
  api extremes-dov '/api/extremes?id=ticon/dover-dov-gbr-bodc&from=2027-03-28&days=2&time=local&datum=MSL'
  api extremes-level '/api/extremes?id=noaa/9447130&from=2027-01-05&days=2&level=5.5&units=m'
  api extremes-interval '/api/extremes?id=noaa/9447130&from=2027-01-05&days=1&interval=60'
  api extremes-sun '/api/extremes?id=noaa/9447130&from=2027-06-20&days=2&sun&moon'
  api extremes-table '/api/extremes?id=noaa/9447130&from=2027-01-05&days=3&method=table&moon'
  api extremes-cur '/api/extremes?id=noaa/PUG1516&from=2027-06-01&days=2'
  api extremes-cur-interval '/api/extremes?id=noaa/PUG1516&from=2027-06-01&days=1&interval=60&units=m/s'
  api extremes-only '/api/extremes?id=noaa/9447130&from=2027-01-05&days=3&only=high'
  api at '/api/at?id=noaa/9447130&at=2027-01-05T12:00'
  api at-cur '/api/at?id=noaa/PUG1516&at=2027-01-05T12:00&units=m/s'
  api graph '/graph/noaa/9447130.svg?from=2027-01-05&days=2'
  api err-units '/api/extremes?id=noaa/9447130&units=yd'
  api err-level '/api/extremes?id=noaa/9447130&level=abc'
  api err-id '/api/extremes?id=noaa/0'
  api err-cur '/api/extremes?id=noaa/PUG1516&datum=MSL'
else
  echo "$0: the server did not start" >&2
fi
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exec 3<&-
rm -f "$fifo"
echo "$count answers in $out"
