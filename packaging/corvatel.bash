# Bash completion for corvatel: commands, their options, and file arguments.

# File names for the word being completed, each one whole (game folders have
# spaces in their names): bash-completion's own helper where it is loaded.
_corvatel_files() {
    if declare -F _filedir >/dev/null; then
        _filedir
    else
        local IFS=$'\n'
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}

_corvatel() {
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion || return
    else
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi

    local commands="info set save-as import extract remove archive find rename list-save list-load add-version strings table help"
    local common="--table --json --quiet --help --version"

    case $prev in
        --table)
            _corvatel_files
            return
            ;;
        --kind)
            local IFS=$'\n'
            COMPREPLY=($(compgen -W $'Starcraft\nStarEdit\n"Starcraft (BW)"\n"StarEdit (BW)"' -- "$cur"))
            return
            ;;
        --mpq1 | --mpq2 | --mpq3 | --install | --chk | --editor | --suffix)
            return  # a new text, not a file
            ;;
    esac
    if [[ $cur == --backup=* ]]; then
        COMPREPLY=($(compgen -P --backup= -W "none off numbered t existing nil simple never" \
            -- "${cur#--backup=}"))
        return
    fi

    # The command is the first word that is neither an option nor --table's value.
    local command="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --table) ((i++)) ;;
            -*) ;;
            *) command=${words[i]}; break ;;
        esac
    done

    if [ -z "$command" ]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$common" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    [ "$command" = add-version ] && [ "$prev" = --version ] && return
    if [ "$command" = help ]; then
        [ "$prev" = help ] && COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        return
    fi

    local options=""
    case $command in
        set) options="--mpq1 --mpq2 --mpq3 --install --chk --editor --backup --suffix --dry-run" ;;
        save-as) options="--with-archive --without-archive --backup --suffix --dry-run" ;;
        import) options="--align --force --backup --suffix --dry-run" ;;
        extract) options="--force" ;;
        remove) options="--yes --backup --suffix --dry-run" ;;
        rename) options="--backup --suffix --dry-run" ;;
        add-version) options="--kind --version" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options --table --json --quiet --help" -- "$cur"))
    elif [ "$command" != table ]; then
        _corvatel_files
    fi
}
complete -o filenames -F _corvatel corvatel
