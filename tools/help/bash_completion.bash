
# Completes the subcommand first, then its options, the value an option takes
# (its choices, a directory or a file), and file names for the inputs. Only
# file and directory names are completed as names (compopt -o filenames: a
# slash after a directory, quoting); a word of a list stays the word, even
# where a directory of that name is at hand. (compopt fails outside a
# completion, as when the function is called by hand; its message is dropped.)
_qv7042_dts()
{
	local cur=${COMP_WORDS[COMP_CWORD]} prev= cmd=- i w values
	((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
	for ((i = 1; i < COMP_CWORD; i++)); do
		w=${COMP_WORDS[i]}
		case " $(_qv7042_dts_words -:subcommands) " in
		*" $w "*) cmd=$w; break ;;
		esac
	done
	COMPREPLY=()
	case " $(_qv7042_dts_words "$cmd:takes") " in
	*" $prev "*)
		values=$(_qv7042_dts_words "$cmd:$prev")
		case $values in
		@none) ;;
		@dirs)
			compopt -o filenames 2>/dev/null
			mapfile -t COMPREPLY < <(compgen -d -- "$cur")
			;;
		@files)
			compopt -o filenames 2>/dev/null
			mapfile -t COMPREPLY < <(compgen -f -- "$cur")
			;;
		*) mapfile -t COMPREPLY < <(compgen -W "$values" -- "$cur") ;;
		esac
		return
		;;
	esac
	if [[ $cmd == - && $cur != -* ]]; then
		mapfile -t COMPREPLY < <(compgen -W "$(_qv7042_dts_words -:subcommands)" -- "$cur")
	elif [[ $cur == -* ]]; then
		mapfile -t COMPREPLY < <(compgen -W "$(_qv7042_dts_words "$cmd:options")" -- "$cur")
	else
		compopt -o filenames 2>/dev/null
		mapfile -t COMPREPLY < <(compgen -f -- "$cur")
	fi
}
complete -F _qv7042_dts qv7042-dts
