# Renders the records of help_records.awk (the top level's, then each
# subcommand's) as the man page qv7042-dts(1). -v version="qv7042-dts X.Y.Z"
# -v date=YYYY-MM-DD (the page's date). The "Exit status:" line of each --help
# goes to the page's EXIT STATUS section; a subcommand without one is an error,
# so that no subcommand's statuses go unsaid.
BEGIN { FS = "\t"; nsubs = 0 }

# Text for roff: backslashes and dashes escaped, no line taken for a request.
function esc(s) {
	gsub(/\\/, "\\e", s)
	gsub(/-/, "\\-", s)
	if (s ~ /^[.']/)
		s = "\\&" s
	return s
}

function option_head(names, type,    n, parts, i, s) {
	n = split(names, parts, ",")
	s = ""
	for (i = 1; i <= n; i++)
		s = s (i > 1 ? ", " : "") "\\fB" esc(parts[i]) "\\fR"
	if (type != "")
		s = s " \\fI" esc(type) "\\fR"
	return s
}

function lines_of(cmd, what,    i, out) {
	out = ""
	for (i = 1; i <= count[cmd, what]; i++)
		out = out line[cmd, what, i] "\n"
	return out
}

function upper_first(s) { return toupper(substr(s, 1, 1)) substr(s, 2) }

function keep(cmd, what, text) { line[cmd, what, ++count[cmd, what]] = text }

$1 == "title" { title[$2] = $3 }
$1 == "usage" { usage[$2] = $3 }
$1 == "sub" { subs[++nsubs] = $3; sub_desc[$3] = $4 }
$1 == "pos" { keep($2, "entries", ".TP\n\\fI" esc($3) "\\fR\n" esc($5)) }
$1 == "opt" { keep($2, "entries", ".TP\n" option_head($3, $4) "\n" esc($6)) }
$1 == "foot" && $3 ~ /^Exit status: / { exit_status[$2] = substr($3, 14); next }
$1 == "foot" {
	if ($3 ~ /^[A-Z][A-Za-z ]*:$/ && $2 == "-")
		keep($2, "foot", ".fi\n.SH " toupper(substr($3, 1, length($3) - 1)) "\n.nf")
	else if ($3 ~ /^[A-Z][A-Za-z ]*:$/)
		keep($2, "foot", ".fi\n.PP\n\\fB" esc($3) "\\fR\n.nf")
	else
		keep($2, "foot", esc($3))
}

function synopsis(u,    prog, rest) {
	prog = u; sub(/ \[?[A-Z].*$/, "", prog)
	rest = substr(u, length(prog) + 2)
	return ".B " esc(prog) "\n" esc(rest) "\n"
}

END {
	if (date !~ /^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$/) {
		print "man_page.awk: date is not YYYY-MM-DD: " date > "/dev/stderr"
		exit 1
	}
	for (i = 1; i <= nsubs; i++)
		if (!(subs[i] in exit_status)) {
			print "man_page.awk: no \"Exit status:\" line in the --help of " subs[i] > "/dev/stderr"
			exit 1
		}
	name = title["-"]; sub(/^[^:]*: /, "", name)
	printf ".TH QV7042\\-DTS 1 \"%s\" \"%s\" \"User Commands\"\n", date, esc(version)
	printf ".SH NAME\nqv7042\\-dts \\- %s\n", esc(name)
	printf ".SH SYNOPSIS\n%s", synopsis(usage["-"])
	for (i = 1; i <= nsubs; i++)
		printf ".br\n%s", synopsis(usage[subs[i]])
	printf ".SH DESCRIPTION\n%s.\n", esc(toupper(substr(name, 1, 1)) substr(name, 2))
	printf ".SH OPTIONS\n%s", lines_of("-", "entries")
	printf ".SH SUBCOMMANDS\n"
	for (i = 1; i <= nsubs; i++) {
		s = subs[i]
		printf ".SS %s\n%s\n.PP\n%s", esc(s), esc(title[s] != "" ? title[s] : sub_desc[s]),
			synopsis(usage[s])
		printf "%s", lines_of(s, "entries")
		if (count[s, "foot"])
			printf ".PP\n.nf\n%s.fi\n", lines_of(s, "foot")
	}
	printf ".SH \"EXIT STATUS\"\n"
	if ("-" in exit_status)
		printf "%s\n", esc(upper_first(exit_status["-"]))
	for (i = 1; i <= nsubs; i++)
		printf ".TP\n\\fB%s\\fR\n%s\n", esc(subs[i]), esc(upper_first(exit_status[subs[i]]))
	if (count["-", "foot"])
		printf ".nf\n%s.fi\n", lines_of("-", "foot")
	printf ".SH \"SEE ALSO\"\ndtc(1), fdtget(1), fdtoverlay(1), cpp(1)\n"
	printf ".PP\nThe manual, with every output form and finding:\n.br\n.I %s\n", esc("docs/tool.md")
}
