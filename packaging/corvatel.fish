# Fish completion for corvatel: commands, their options, and file arguments.

set -l commands info set save-as import extract remove archive find rename list-save list-load add-version strings table help

complete -c corvatel -n "not __fish_seen_subcommand_from $commands" -f -a "$commands"
complete -c corvatel -n "__fish_seen_subcommand_from help" -f -a "$commands"
complete -c corvatel -n "__fish_seen_subcommand_from table" -f

# The common options, before or after the command.
complete -c corvatel -l table -r -F -d 'Use this version table'
complete -c corvatel -l json -d 'Print one JSON document on stdout'
complete -c corvatel -s q -l quiet -d 'Print no line on success'
complete -c corvatel -s h -l help -d 'Show the help'
complete -c corvatel -s V -d 'Show the version and the licence'
complete -c corvatel -n "not __fish_seen_subcommand_from add-version" -l version -d 'Show the version and the licence'

# Each command's own options.
complete -c corvatel -n "__fish_seen_subcommand_from set" -x -l mpq1 -d 'First archive name'
complete -c corvatel -n "__fish_seen_subcommand_from set" -x -l mpq2 -d 'Second archive name'
complete -c corvatel -n "__fish_seen_subcommand_from set" -x -l mpq3 -d 'Third archive name'
complete -c corvatel -n "__fish_seen_subcommand_from set" -x -l install -d 'Installer name'
complete -c corvatel -n "__fish_seen_subcommand_from set" -x -l chk -d 'Scenario file name'
complete -c corvatel -n "__fish_seen_subcommand_from set" -x -l editor -d 'Editor name'
complete -c corvatel -n "__fish_seen_subcommand_from save-as" -l with-archive -d 'Keep the appended archive'
complete -c corvatel -n "__fish_seen_subcommand_from save-as" -l without-archive -d 'Leave the appended archive out'
complete -c corvatel -n "__fish_seen_subcommand_from import" -l align -d 'Pad FILE to a multiple of 512 first'
complete -c corvatel -n "__fish_seen_subcommand_from import" -l force -d 'Import even where the game would load another archive'
complete -c corvatel -n "__fish_seen_subcommand_from extract" -l force -d 'Write to the standard output even on a terminal'
complete -c corvatel -n "__fish_seen_subcommand_from remove" -s y -l yes -d 'Remove without asking'
complete -c corvatel -n "__fish_seen_subcommand_from add-version" -x -l kind -a "Starcraft StarEdit 'Starcraft (BW)' 'StarEdit (BW)'" -d 'Kind of executable'
complete -c corvatel -n "__fish_seen_subcommand_from add-version" -x -l version -d 'Version text'

# The options of the commands that write an executable: one line for them all.
set -l writers set save-as import remove rename
complete -c corvatel -n "__fish_seen_subcommand_from $writers" -s b -l backup -d 'Back up the file before it is changed (--backup=CONTROL)'
complete -c corvatel -n "__fish_seen_subcommand_from $writers" -x -l suffix -d 'Suffix of a simple backup'
complete -c corvatel -n "__fish_seen_subcommand_from $writers" -s n -l dry-run -d 'Show what would change and write nothing'
