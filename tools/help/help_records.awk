# Turns one --help text of qv7042-dts (as CLI11 prints it) into records, one a
# line, fields separated by tabs, for the man page and the completion:
#   title CMD TEXT | usage CMD TEXT | sub - NAME DESC | foot CMD LINE
#   pos CMD NAME TYPE DESC | opt CMD NAMES TYPE CHOICES DESC
# CMD is the subcommand the text belongs to ("-" for the top level), given
# with -v cmd=NAME. NAMES are the option's spellings, comma-separated.
BEGIN { OFS = "\t"; if (cmd == "") cmd = "-"; section = ""; seen_section = 0; blanks = 0 }

function flush() {
	if (kind == "")
		return
	if (kind == "sub")
		print "sub", "-", names, desc
	else if (kind == "pos")
		print "pos", cmd, names, type, desc
	else
		print "opt", cmd, names, type, choices, desc
	kind = ""
}

function trim(s) { sub(/^ +/, "", s); sub(/ +$/, "", s); return s }

# "  NAMES[ TYPE...]  DESC": the names, then a type part that starts after one
# space and ends at two, then the description.
function entry(line,    s, rest, cut, tp) {
	flush()
	s = substr(line, 3)
	names = s; sub(/ .*/, "", names)
	rest = substr(s, length(names) + 1)
	type = ""; choices = ""
	if (section != "Subcommands" && rest ~ /^ [^ ]/) {
		cut = index(rest, "  ")
		tp = cut ? substr(rest, 1, cut - 1) : rest
		rest = cut ? substr(rest, cut) : ""
		type = trim(tp)
		if (match(type, /\{[^}]*\}/))
			choices = substr(type, RSTART + 1, RLENGTH - 2)
	}
	desc = trim(rest)
	kind = section == "Subcommands" ? "sub" : section == "Positionals" ? "pos" : "opt"
}

NR == 1 { print "title", cmd, $0; next }
/^Usage: / { print "usage", cmd, substr($0, 8); next }
/^(Positionals|Options|Subcommands):$/ { flush(); section = substr($0, 1, length($0) - 1); seen_section = 1; next }
section != "" && /^$/ { flush(); section = ""; next }
section != "" && /^     +[^ ]/ { desc = trim(desc " " trim($0)); next }
section != "" && /^  [^ ]/ { entry($0); next }
section != "" { flush(); section = "" }
seen_section && /^$/ { blanks++; next }
seen_section {
	# Blank lines inside the footer are kept; those at its end are not.
	for (; blanks > 0; blanks--)
		print "foot", cmd, ""
	print "foot", cmd, $0
}
END { flush() }
