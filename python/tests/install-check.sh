#!/usr/bin/env bash
# cmake --install into a temporary prefix: the package zorval is where the prefix's Python
# folder says, and imported from there (no build folder, no $ZORVAL_DATA) it finds the catalogue
# installed beside it and predicts.
#   install-check.sh BUILD_DIR PYTHON PACKAGE_DIR   (PACKAGE_DIR under the prefix)
set -euo pipefail
build="$1" python="$2" package_dir="$3"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in __init__.py __init__.pyi py.typed _location.py; do
  [ -e "$prefix/$package_dir/zorval/$file" ] || { echo "not installed: $package_dir/zorval/$file" >&2; exit 1; }
done
cd "$prefix"
out="$(env -u ZORVAL_DATA PYTHONPATH="$prefix/$package_dir" "$python" -c \
  'import zorval; print(zorval.__file__); print(zorval.station("Seattle").extremes("2027-01-01", "2027-01-08"))')"
grep -q "^$prefix/$package_dir/zorval/__init__.py" <<<"$out" || { echo "imported another zorval: $out" >&2; exit 1; }
grep -q 'high' <<<"$out" || { echo "the installed module predicted nothing: $out" >&2; exit 1; }
echo "$out"
