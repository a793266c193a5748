#compdef corvatel
# Zsh completion for corvatel: commands, their options, and file arguments.

_corvatel() {
    local curcontext=$curcontext state line
    local -a commands common options
    commands=(
        'info:show the version, archive and name fields of each FILE'
        'set:replace the texts of the name fields of FILE and save it'
        'save-as:save FILE as NEWFILE, with or without its appended archive'
        'import:append the archive found in SOURCE to FILE'
        'extract:write the archive appended to FILE to OUT'
        'remove:cut the appended archive off FILE'
        'archive:show the archive appended to each FILE'
        'find:find each TEXT in FILE and show the name there'
        'rename:rename the name found for each OLD to NEW and save FILE'
        'list-save:write the names found for each TEXT to the list file LIST'
        'list-load:find the names of the list file LIST in FILE'
        'add-version:add FILE to the version table as a version of KIND'
        'strings:list the strings of a string-table file'
        'table:list the entries of the version table'
        'help:show the help of a command'
    )
    common=(
        '--table[use this version table]:version table:_files'
        '--json[print one JSON document on stdout]'
        '(-q --quiet)'{-q,--quiet}'[print no line on success]'
        '(- *)'{-h,--help}'[show the help]'
    )
    _arguments -C $common '(- *)'{-V,--version}'[show the version and the licence]' \
        '1:command:->command' '*::argument:->argument' && return
    case $state in
        command)
            _describe -t commands 'corvatel command' commands
            ;;
        argument)
            case $words[1] in
                set) options=('--mpq1[first archive name]:text:' '--mpq2[second archive name]:text:' '--mpq3[third archive name]:text:' '--install[installer name]:text:' '--chk[scenario file name]:text:' '--editor[editor name]:text:' '(-b --backup)'{-b,--backup=-}'[back up the file before it is changed]::control:(none off numbered t existing nil simple never)' '--suffix[the suffix of a simple backup]:suffix:' '(-n --dry-run)'{-n,--dry-run}'[show what would change and write nothing]') ;;
                save-as) options=('(--without-archive)--with-archive[keep the appended archive]' '(--with-archive)--without-archive[leave the appended archive out]' '(-b --backup)'{-b,--backup=-}'[back up the file before it is changed]::control:(none off numbered t existing nil simple never)' '--suffix[the suffix of a simple backup]:suffix:' '(-n --dry-run)'{-n,--dry-run}'[show what would change and write nothing]') ;;
                import) options=('--align[pad FILE to a multiple of 512 first]' '--force[import even where the game would load another archive]' '(-b --backup)'{-b,--backup=-}'[back up the file before it is changed]::control:(none off numbered t existing nil simple never)' '--suffix[the suffix of a simple backup]:suffix:' '(-n --dry-run)'{-n,--dry-run}'[show what would change and write nothing]') ;;
                extract) options=('--force[write to the standard output even on a terminal]') ;;
                remove) options=({-y,--yes}'[remove without asking]' '(-b --backup)'{-b,--backup=-}'[back up the file before it is changed]::control:(none off numbered t existing nil simple never)' '--suffix[the suffix of a simple backup]:suffix:' '(-n --dry-run)'{-n,--dry-run}'[show what would change and write nothing]') ;;
                rename) options=('(-b --backup)'{-b,--backup=-}'[back up the file before it is changed]::control:(none off numbered t existing nil simple never)' '--suffix[the suffix of a simple backup]:suffix:' '(-n --dry-run)'{-n,--dry-run}'[show what would change and write nothing]') ;;
                add-version) options=('--kind[the kind of executable]:kind:(Starcraft StarEdit "Starcraft (BW)" "StarEdit (BW)")' '--version[the version text]:text:') ;;
                help) _describe -t commands 'corvatel command' commands; return ;;
                table) _arguments $common; return ;;
            esac
            _arguments $common $options '*:file:_files'
            ;;
    esac
}

_corvatel "$@"
