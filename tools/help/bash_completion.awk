# Renders the records of help_records.awk as the word lists of the bash
# completion: one case of _qv7042_dts_words per subcommand and kind, printed
# before the fixed completion function (bash_completion.bash).
BEGIN { FS = "\t" }

function add(key, word) {
	if (word ~ /'/) {
		print "bash_completion.awk: a quote in " word > "/dev/stderr"
		exit 1
	}
	if (key in words)
		words[key] = words[key] " " word
	else
		words[key] = word
}

# What an option's value completes to: its choices, a directory, nothing for a
# number, a node path or an entry, else a file name.
function value_kind(names, type, choices, desc) {
	if (choices != "")
		return choices
	if (type ~ /^(UINT|INT|FLOAT|NUMBER)/ || names ~ /(^|,)--(node|overlay-entry)$/)
		return "@none"
	if (desc ~ /director/)
		return "@dirs"
	return "@files"
}

$1 == "sub" { add("-:subcommands", $3) }
$1 == "opt" {
	cmd = $2
	choices = $5
	gsub(/,/, " ", choices)
	kind = $4 == "" ? "" : value_kind($3, $4, choices, $6)
	n = split($3, names, ",")
	for (i = 1; i <= n; i++) {
		add(cmd ":options", names[i])
		if (kind != "") {
			add(cmd ":takes", names[i])
			add(cmd ":" names[i], kind)
		}
	}
}

END {
	print "# Generated from qv7042-dts --help (tools/help/): the subcommands, each one's"
	print "# options, and what the value of each option completes to."
	print "_qv7042_dts_words()"
	print "{"
	print "\tcase \"$1\" in"
	for (k in words)
		order[++n_keys] = k
	# A stable order: sort the keys.
	for (i = 2; i <= n_keys; i++)
		for (j = i; j > 1 && order[j - 1] > order[j]; j--) {
			t = order[j]; order[j] = order[j - 1]; order[j - 1] = t
		}
	for (i = 1; i <= n_keys; i++)
		printf "\t'%s') echo '%s' ;;\n", order[i], words[order[i]]
	print "\tesac"
	print "}"
}
