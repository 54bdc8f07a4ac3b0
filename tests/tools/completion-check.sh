#!/usr/bin/env bash
# The shell completions of zorval-tides against the program itself: every command its --help
# lists and every option each command's --help lists is completed by the bash completion (run
# in a bash subprocess: complete -p, then the completion function on each command line), and is
# named by the zsh completion; a few values are completed as the options take them. A new
# option or command without a completion fails here: add it to tools/tides/completions/.
#   completion-check.sh BUILD_DIR
set -euo pipefail
build="$1"
here="$(cd "$(dirname "$0")/../.." && pwd)"
tides="$build/zorval-tides"
bash_completion="$here/tools/tides/completions/zorval-tides.bash"
zsh_completion="$here/tools/tides/completions/_zorval-tides"
failures=0
fail() { echo "completion-check: $*" >&2; failures=$((failures + 1)); }

# The commands (the Subcommands section of --help; "at, now" is two) and each one's long options.
mapfile -t commands < <("$tides" --help | sed -n '/^Subcommands:/,$p' | tail -n +2 |
  sed -n 's/^  \([a-z][a-z, ]*[a-z]\)  .*/\1/p' | tr ',' '\n' | tr -d ' ')
[ ${#commands[@]} -ge 5 ] || fail "found only ${#commands[@]} commands in zorval-tides --help"
options_of() { "$tides" "$@" --help | grep -oE '^ +(-[a-zA-Z],)?--[a-z][a-z0-9-]*' | grep -oE -- '--[a-z0-9-]+$'; }

# What the bash completion offers for a command line whose last word is being completed.
complete_bash() {
  bash --norc --noprofile -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _zorval_tides
    printf "%s\n" "${COMPREPLY[@]}"' _ "$bash_completion" "$@"
}

registered="$(bash --norc --noprofile -c 'source "$1"; complete -p zorval-tides' _ "$bash_completion")"
[ "$registered" = "complete -o filenames -F _zorval_tides zorval-tides" ] || fail "complete -p zorval-tides: $registered"

offered="$(complete_bash zorval-tides "")"
for command in "${commands[@]}"; do
  grep -qx -- "$command" <<<"$offered" || fail "bash: the command $command is not completed"
  grep -qE -- "(^|[ '|(])$command[:)|]" "$zsh_completion" || fail "zsh: the command $command is not named"
  offered_options="$(complete_bash zorval-tides "$command" --)"
  for option in $(options_of "$command"); do
    grep -qx -- "$option" <<<"$offered_options" || fail "bash: $command $option is not completed"
    grep -qE -- "'(\([^)]*\))?(\*)?$option[=[]" "$zsh_completion" || fail "zsh: $command $option is not named"
  done
done
offered_options="$(complete_bash zorval-tides --)"
for option in $(options_of); do
  grep -qx -- "$option" <<<"$offered_options" || fail "bash: $option (before the command) is not completed"
done

# Values: a list, the graph's own formats, folders.
expect() {
  local want="$1"; shift
  local got; got="$(complete_bash "$@" | sort | tr '\n' ' ')"
  [ "$got" = "$want" ] || fail "bash: $* offers '$got', not '$want'"
}
expect "current tide " zorval-tides predict --kind ""
expect "png svg " zorval-tides --data /tmp graph --format ""
expect "csv ics json text " zorval-tides predict --id noaa/9447130 --format ""
expect "predict " zorval-tides --data /tmp pre
expect "local station utc " zorval-tides at --time ""
expect "cm ft m mm " zorval-tides analyse --units ""
expect "irls ols " zorval-tides analyse obs.csv --method ""
folder="$(mktemp -d)"
mkdir "$folder/catalogue" && touch "$folder/cfile"
expect "$folder/catalogue " zorval-tides --data "$folder/c"
expect "$folder/catalogue $folder/cfile " zorval-tides predict --harmonics "$folder/c"
expect "$folder/catalogue $folder/cfile " zorval-tides residual --id noaa/9447130 "$folder/c"
rm -rf "$folder"

# zsh, where it is installed: the file parses, and completes a command and an option as typed
# in an interactive zsh on a pseudo-terminal (it waits for what it reads; timeout bounds it).
if command -v zsh >/dev/null 2>&1; then
  zsh -n "$zsh_completion" || fail "zsh: the completion does not parse"
  typed="$(timeout 60 zsh -f "$here/tests/tools/completion-zsh.zsh" "$(dirname "$zsh_completion")" 2>&1 || true)"
  [ "${typed##*$'\n'}" = found ] || fail "zsh: typing 'zorval-tides pred<TAB>--fr<TAB>' did not give 'predict --from=' ($typed)"
else
  echo "completion-check: zsh is not installed; its completion is checked by name only"
fi

if [ "$failures" -gt 0 ]; then
  echo "completion-check: $failures failures" >&2
  exit 1
fi
echo "completion-check: ${#commands[@]} commands and their options completed"
