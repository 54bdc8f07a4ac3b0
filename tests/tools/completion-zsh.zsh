# Types "zorval-tides pred<TAB>--fr<TAB>" into an interactive zsh on a pseudo-terminal with the
# completion folder ($1) in its fpath, and prints "found" once the line reads
# "zorval-tides predict --from=" (the = shown in bold) (for completion-check.sh, which bounds the wait).
zmodload zsh/zpty
zpty z 'zsh -f -i'
zpty -w z "PS1='> '; fpath=($1 \$fpath); autoload -U compinit; compinit -u -D; print READY\$((6*7))"
zpty -r z out '*READY42*'
zpty -w -n z $'zorval-tides pred\t'
zpty -r z out '*predict*'
zpty -w -n z $'--fr\t'
zpty -r z out '*--from*=*'
print found
zpty -d z
