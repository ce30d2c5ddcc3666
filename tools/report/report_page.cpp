// The page around the charts: a head naming each input and its block, check's
// findings linked to the rows of the fields they concern, what differs, the
// charts and the block. It loads nothing: its policy forbids every load and
// allows only its own style sheet, named by digest.
#include "report_page.h"
#include "block_digest.h"
#include "html_text.h"
#include "report_block_table.h"
#include "report_charts.h"
#include "report_style.h"

#include "tools/block/diff.h"

namespace {
// Builds the whole page as one string: style and policy first, then a head for each side,
// navigation, findings, differences, charts and the block table. The helpers return finished
// pieces of markup, so text from the inputs is escaped where it is inserted. Sections and
// navigation are tied together by ids, and the chart ids are set in the chart functions, so
// renaming one means changing both places. With a single side the labels stay empty and the
// differences section and its link are both left out.
std::string side_label(const report_view &v, size_t s)
{
	return v.against() ? (s ? "B" : "A") : "";
}

std::string head(const report_view &v, size_t s, const std::string &version)
{
	const report_side &side = *v.sides[s];
	// The digest function takes a string; building it from the iterators keeps zero bytes, which a
	// C string would end at.
	std::string block(side.block.begin(), side.block.end());
	std::string compatible;
	// Builds a quoted list, such as "a", "b". It stays empty when the node has no compatible
	// strings, which the row below shows as (none).
	for (const std::string &c : side.compatible)
		compatible += (compatible.empty() ? "\"" : ", \"") + c + "\"";
	std::string h = "<dl class=\"head\">\n";
	// Escapes the value but not the name, so names have to be fixed wording.
	auto row = [&](const std::string &name, const std::string &value) {
		h += "<dt>" + name + "</dt><dd>" + html_escape(value) + "</dd>\n";
	};
	row(v.against() ? "input " + side_label(v, s) : "input", side.input);
	// An entry of -1 means none was chosen; entry 0 is a real choice and gets its row.
	if (side.entry >= 0)
		row("entry", std::to_string(side.entry));
	row("node", side.block_file ? "(a block file: no node)" : side.node);
	row("compatible", side.block_file ? "(a block file: no node)"
					  : compatible.empty() ? "(none)" : compatible);
	row("tool", "qv7042-dts " + version);
	row("block", std::to_string(side.block.size()) + " bytes");
	row("SHA-256", sha256_hex(block));
	return h + "</dl>\n";
}

std::string field_links(const std::vector<std::string> &fields)
{
	std::string s;
	for (const std::string &f : fields) {
		// An empty anchor means there is no row to link to, so the field is shown as plain code
		// instead of a dead link.
		std::string id = field_anchor(f);
		s += s.empty() ? "" : ", ";
		s += id.empty() ? "<code>" + html_escape(f) + "</code>"
				: "<a href=\"#" + id + "\"><code>" + html_escape(f) + "</code></a>";
	}
	return s;
}

std::string findings(const report_view &v, size_t s)
{
	const report_side &side = *v.sides[s];
	std::string out = v.against() ? "<h3>" + side_label(v, s) + ": " + html_escape(side.input) + "</h3>\n" : "";
	// This has to come before the test for no findings. A block file is loaded without running
	// check, so its list is empty too and would read as if check had found nothing.
	if (side.block_file)
		return out + "<p class=\"no-rows\">A captured block has no node to check: give the tree it came "
			     "from (.dts, .dtb or the live tree) for check's findings.</p>\n";
	if (side.findings.empty())
		return out + "<p>check finds nothing to report on " + html_escape(side.node) + ".</p>\n";
	out += "<ol class=\"findings\">\n";
	for (const finding &f : side.findings) {
		// The severity's name serves twice, as the visible word and as the item's class, from
		// which the style sheet takes the colour of errors and warnings.
		out += std::string("<li class=\"") + finding_severity_name(f.severity) + "\"><span class=\"severity\">" +
		       finding_severity_name(f.severity) + "</span> <code>" + html_escape(f.property) + "</code> (" +
		       finding_kind_name(f.kind) + "): " + html_escape(f.message) + "<br>write instead: " +
		       html_escape(f.fix);
		if (!f.fields.empty())
			out += "<br>block fields: " + field_links(f.fields);
		out += "</li>\n";
	}
	return out + "</ol>\n";
}

std::string differences(const report_view &v)
{
	// Reads sides[1], so it may be called only for a view with two sides; report_page tests
	// against() first.
	std::vector<const block_leaf *> d = diff_blocks(v.sides[0]->block, v.sides[1]->block);
	std::string s = "<section id=\"differences\">\n<h2>What differs</h2>\n";
	if (d.empty())
		return s + "<p>A and B are the same block.</p>\n</section>\n";
	// The escaped bytes are the UTF-8 form of the sign that the style sheet adds after a changed
	// cell. The space behind them also ends the last hex escape.
	s += "<p>" + std::to_string(d.size()) + (d.size() == 1 ? " value differs" : " values differ") +
	     ", marked \xe2\x89\xa0 in the tables:</p>\n<ul class=\"differences\">\n";
	for (const block_leaf *l : d)
		s += "<li><a href=\"#" + leaf_anchor(*l) + "\"><code>" + html_escape(l->path) + "</code></a></li>\n";
	return s + "</ul>\n</section>\n";
}
} // namespace

std::string report_page(const report_view &v, const std::string &version)
{
	// Kept unescaped here and escaped at both places it is used, the title and the main heading.
	std::string title = "qv7042-dts report: " + v.sides[0]->input +
			    (v.against() ? " against " + v.sides[1]->input : "");
	// The digest must match the style element's content byte for byte. Even a line break added
	// between the element's tags and report_style would make the browser refuse the sheet. The
	// policy also blocks style attributes, so marks are styled through classes. base-uri and
	// form-action are named because they don't fall back to default-src.
	std::string p = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
			"<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'sha256-" +
			sha256_base64(report_style) +
			"'; img-src 'none'; font-src 'none'; script-src 'none'; connect-src 'none'; "
			"object-src 'none'; base-uri 'none'; form-action 'none'\">\n"
			"<meta name=\"referrer\" content=\"no-referrer\">\n"
			"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
			"<meta name=\"color-scheme\" content=\"light dark\">\n<title>" +
			html_escape(title) + "</title>\n<style>" + report_style + "</style>\n</head>\n<body>\n<header>\n<h1>" +
			html_escape(title) + "</h1>\n";
	for (size_t s = 0; s < v.sides.size(); s++)
		p += head(v, s, version);
	// The link to the differences depends on the same test as the section itself, so it never
	// points at a missing id.
	p += "</header>\n<nav><ul><li><a href=\"#findings\">findings</a></li>" +
	     std::string(v.against() ? "<li><a href=\"#differences\">what differs</a></li>" : "") +
	     "<li><a href=\"#chart-temp\">temperature</a></li><li><a href=\"#chart-time\">time</a></li>"
	     "<li><a href=\"#chart-mode\">modes</a></li><li><a href=\"#chart-tx-fod\">TX FOD</a></li>"
	     "<li><a href=\"#chart-rx-fod\">RX FOD sets</a></li><li><a href=\"#table-groups\">FOD groups</a></li>"
	     "<li><a href=\"#block\">the block</a></li></ul></nav>\n";
	p += "<section id=\"findings\">\n<h2>Findings</h2>\n";
	for (size_t s = 0; s < v.sides.size(); s++)
		p += findings(v, s);
	p += "</section>\n";
	if (v.against())
		p += differences(v);
	p += "<section id=\"charts\">\n<h2>The tables</h2>\n" + temperature_chart(v) + time_chart(v) + mode_chart(v) +
	     tx_fod_chart(v) + rx_fod_heat_map(v) + fod_groups_table(v) + "</section>\n";
	p += "<section id=\"block\">\n<h2>The block by step</h2>\n" + block_table(v) + "</section>\n";
	p += "<footer>Written by qv7042-dts " + html_escape(version) +
	     ". Each value carries data-field, data-index and data-value (its decode JSON); see docs/tool.md.</footer>\n"
	     "</body>\n</html>\n";
	return p;
}
