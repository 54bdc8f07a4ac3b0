# bash completion for zorval-tides: its commands, each command's options, and the values of the
# options that take a word from a list, a file or a folder. Installed as
# share/bash-completion/completions/zorval-tides (loaded on first use by bash-completion).
# tests/tools/completion-check.sh checks that every option `zorval-tides COMMAND --help` lists
# is here.

# The options of each command (those given before the command: the "." entry).
declare -gA _zorval_tides_options=(
  [.]="--help --version --config --format --data --output"
  [search]="--help --near --count --kind --format --data --output"
  [predict]="--help --station --id --from --days --to --moon --sun --daylight --time --only --below --above
    --coefficient-above --units --method --datum --level --interval --near --harmonics --nodal --kind --format
    --data --output"
  [at]="--help --station --id --near --harmonics --datum --units --time --nodal --kind --format --data --output"
  [now]="--help --station --id --near --harmonics --datum --units --time --nodal --kind --format --data --output"
  [graph]="--help --station --id --from --days --time --units --kind --width --height --format --data --output"
  [serve]="--help --listen --connections --answer-memory --allow-host --data"
  [analyse]="--help --file-format --time-column --height-column --units --zone --file-zone --rayleigh --constituents
    --infer --method --nodal --no-trend --white --station-file --name --id --lat --lon"
  [analyze]="--help --file-format --time-column --height-column --units --zone --file-zone --rayleigh --constituents
    --infer --method --nodal --no-trend --white --station-file --name --id --lat --lon"
  [residual]="--help --file-format --time-column --height-column --units --zone --id --harmonics --data --datum --align-mean --csv
    --graph"
)
_zorval_tides_options[mqtt]="--help --broker --username --password-file --tls --cafile --client-id --topic-prefix
  --discovery-prefix --id --station --near --harmonics --datum --units --level --nodal --interval --data"
# The commands whose words other than options are files (the observations).
_zorval_tides_file_commands=" analyse analyze residual "

# The words an option's value is one of; "<file>" and "<dir>" complete names of files or folders;
# "" takes any word (nothing is offered). An option missing here takes no value.
declare -gA _zorval_tides_values=(
  [--format]="text csv json ics" [--kind]="tide current" [--time]="station utc local" [--units]="ft m kn m/s"
  [--method]="model table" [--only]="high low slack max" [--daylight]="civil nautical" [--nodal]="year continuous"
  [--data]="<dir>" [--output]="<file>" [--harmonics]="<file>" [--config]="<file>"
  [--station]="" [--id]="" [--from]="" [--days]="" [--to]="" [--below]="" [--above]="" [--coefficient-above]=""
  [--datum]="" [--level]="" [--interval]="" [--near]="" [--count]="" [--width]="" [--height]="" [--listen]=""
  [--connections]="" [--answer-memory]="" [--allow-host]=""
  [--file-format]="auto csv noaa uhslc asc" [--time-column]="" [--height-column]="" [--zone]="" [--file-zone]=""
  [--rayleigh]="" [--constituents]="" [--infer]="" [--station-file]="<file>" [--name]="" [--lat]="" [--lon]=""
  [--csv]="<file>" [--graph]="<file>"
  [--broker]="" [--username]="" [--password-file]="<file>" [--cafile]="<file>" [--client-id]="" [--topic-prefix]=""
  [--discovery-prefix]=""
  # A command's own values, where they differ: "command:option".
  [search:--format]="text csv json" [graph:--format]="svg png" [analyse:--units]="m cm mm ft"
  [analyze:--units]="m cm mm ft" [residual:--units]="m cm mm ft" [analyse:--method]="ols irls"
  [analyze:--method]="ols irls"
)

_zorval_tides() {
  local cur="${COMP_WORDS[COMP_CWORD]}" prev="" command="." word i
  ((COMP_CWORD > 0)) && prev="${COMP_WORDS[COMP_CWORD - 1]}"
  # The command: the first word that is not an option or an option's value.
  for ((i = 1; i < COMP_CWORD; i++)); do
    word="${COMP_WORDS[i]}"
    if [[ $word == -* ]]; then
      [[ -v "_zorval_tides_values[$word]" && $word != *=* ]] && ((i++))
      continue
    fi
    if [[ $word != . && -v "_zorval_tides_options[$word]" ]]; then
      command="$word"
      break
    fi
  done
  COMPREPLY=()
  if [[ -v "_zorval_tides_values[$prev]" && $prev == -* ]]; then
    local values="${_zorval_tides_values[$prev]}"
    [[ -v "_zorval_tides_values[$command:$prev]" ]] && values="${_zorval_tides_values[$command:$prev]}"
    case "$values" in
      "<file>") mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
      "<dir>") mapfile -t COMPREPLY < <(compgen -d -- "$cur") ;;
      *) mapfile -t COMPREPLY < <(compgen -W "$values" -- "$cur") ;;
    esac
    return 0
  fi
  if [[ $command == . && $cur != -* ]]; then
    local commands=("${!_zorval_tides_options[@]}")
    mapfile -t COMPREPLY < <(compgen -W "${commands[*]/#./}" -- "$cur")
    return 0
  fi
  if [[ $cur != -* && $_zorval_tides_file_commands == *" $command "* ]]; then
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    return 0
  fi
  mapfile -t COMPREPLY < <(compgen -W "${_zorval_tides_options[$command]}" -- "$cur")
  return 0
}
complete -o filenames -F _zorval_tides zorval-tides
