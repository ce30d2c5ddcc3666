// The FOD data as pictures: tx_fod_th as bars, the RX FOD sets as a heat map
// of their 30 bytes, and the FOD groups as a table of versions and sets.
#include "report_charts.h"
#include "html_text.h"
#include "report_svg.h"
#include "report_tables.h"

#include "qv7042_adsp/qv7042_props.h"

#include <algorithm>
#include <cmath>

namespace {
// A lone side takes the same class as A.
std::string side_class(const report_view &v, size_t s)
{
	return v.against() && s ? "side-b" : "side-a";
}

// Light for 0, dark blue for 255; every channel falls with the byte, red by
// exactly one step per unit, so a larger byte is always a darker cell.
std::string heat_fill(unsigned b)
{
	// 0 gives rgb(255,255,255) and 255 gives rgb(0,51,166). The byte must not exceed 255, or the
	// unsigned subtraction for red wraps.
	return "rgb(" + std::to_string(255 - b) + "," + std::to_string(255 - (unsigned)std::lround(b * 0.8)) +
	       "," + std::to_string(255 - (unsigned)std::lround(b * 0.35)) + ")";
}

const unsigned fod_th_count = QV7042_TX_FOD_TH_LEN;
} // namespace

std::string tx_fod_chart(const report_view &v)
{
	const std::string f = "tx_fod_th";
	const char heading[] = "TX FOD thresholds: tx_fod_th by index";
	// Gathered over all sides: one nonzero byte on either side is enough to draw the chart, and
	// the side that is all zero then shows bars of no height.
	bool any = false;
	std::vector<double> ys;
	for (const report_side *s : v.sides)
		for (unsigned k = 0; k < fod_th_count; k++) {
			double b = json_number(s->json, { f, { k } });
			any = any || b != 0;
			ys.push_back(b);
		}
	if (!any)
		return chart_section("chart-tx-fod", heading, "", "",
				     "No TX FOD thresholds: all 16 bytes of tx_fod_th are zero (the property "
				     "is missing, or was not read).");
	plot_frame fr = make_frame("chart-tx-fod");
	fr.x = { 0, (double)fod_th_count, fr.left, fr.width - fr.right };
	// One scale is made from the values of all sides, so bars of A and B can be compared by
	// height. It runs from the bottom pixel to the top one, so a larger value has a smaller y.
	fr.y = data_scale(ys, true, fr.height - fr.bottom, fr.top);
	double base = fr.y.at(0), band = (fr.x.to - fr.x.from) / fod_th_count;
	// Each index keeps 6 pixels free, 3 of them before its first bar, and the sides share the
	// rest. A band of 40 gives one bar of 34, or two of 17 that start at 3 and 20.
	double bar = (band - 6) / (double)v.sides.size();

	std::string desc = "Bars of the 16 tx_fod_th bytes by index.";
	std::string marks;
	for (size_t s = 0; s < v.sides.size(); s++) {
		const report_side &side = *v.sides[s];
		desc += v.against() ? (s ? " B:" : " A:") : "";
		marks += "<g class=\"" + side_class(v, s) + "\">\n";
		// The description and the bars are built in the same pass, so the spoken list and the
		// picture hold the same values in the same order.
		for (unsigned k = 0; k < fod_th_count; k++) {
			double b = json_number(side.json, { f, { k } });
			double x = fr.x.at(k) + 3 + s * bar, y = fr.y.at(b);
			// A rect grows downwards from its y, so it starts at the value's pixel and its height
			// is the distance down to base, the pixel of zero.
			desc += " " + std::to_string((int)b);
			marks += "<rect class=\"bar\" x=\"" + px(x) + "\" y=\"" + px(y) + "\" width=\"" + px(bar) +
				 "\" height=\"" + px(base - y) + "\"" + mark_attrs(v, s, { f, { k } }) +
				 "/>\n";
		}
		marks += "</g>\n";
	}
	std::string labels;
	// Index k lies at the left edge of its band, so k + 0.5 puts the number under the middle of
	// the bars.
	for (unsigned k = 0; k < fod_th_count; k++)
		labels += "<text class=\"tick\" x=\"" + px(fr.x.at(k + 0.5)) + "\" y=\"" + px(base + 18) +
			  "\" text-anchor=\"middle\">" + std::to_string(k) + "</text>\n";
	// SVG paints in document order: the marks come last and lie over the axes.
	std::string svg = svg_open(fr, heading, desc) + svg_axes(fr, "index", "tx_fod_th", false) + labels +
			  marks + "</svg>";

	// One row per index, so the table stands beside the chart.
	std::string t = "<table class=\"values\">\n<caption>tx_fod_th, the values drawn</caption>\n<tr><th>index</th>";
	for (size_t s = 0; s < v.sides.size(); s++)
		t += std::string("<th>") + (v.against() ? (s ? "B" : "A") : "value") + "</th>";
	t += "</tr>\n";
	for (unsigned k = 0; k < fod_th_count; k++) {
		t += "<tr><th>" + std::to_string(k) + "</th>";
		for (size_t s = 0; s < v.sides.size(); s++)
			t += value_cell(v, s, { f, { k } });
		t += "</tr>\n";
	}
	t += "</table>\n";
	std::string legend = std::string("<p class=\"legend\">One bar per byte, its height the threshold.") +
			     (v.against() ? " A's bar is on the left of each index, B's on the right." : "") +
			     "</p>\n";
	return chart_section("chart-tx-fod", heading, svg, legend + t, "");
}

std::string rx_fod_heat_map(const report_view &v)
{
	const std::string f = "rx_fod_data_config";
	const char heading[] = "RX FOD sets: the 30 bytes of each set";
	// This one list serves every panel and the table, so a given row is the same record on both
	// sides, even where one side's entry is zero.
	std::vector<unsigned> rows = filled_records(v, f);
	if (rows.empty())
		return chart_section("chart-rx-fod", heading, "", "",
				     "No RX FOD sets: all nine entries of rx_fod_data_config are zero (no set "
				     "was read: rx_fod_5v_5v_common, the first, is missing or short).");
	const unsigned cols = QV7042_RX_FOD_DATA_LEN;
	const double cell = 17, label = 170, top = 34, gap = 26;
	double panel = rows.size() * cell;
	// The height follows from the rows: nine sets make a panel of 153, so one side needs 34 + 153
	// + 16 = 203 and two need 34 + 306 + 26 + 16 = 382. The width is replaced below, before
	// svg_open takes the frame.
	plot_frame fr = make_frame("chart-rx-fod",
				   top + v.sides.size() * panel + (v.sides.size() - 1) * gap + 16);
	fr.width = label + cols * cell + 10;

	std::string desc = "Heat map of the RX FOD sets (rows) by byte (columns 0 to 29), darker for a "
			   "larger byte.";
	std::string marks;
	// Every fifth column is numbered, once, above the first panel; the panels below share the same
	// x positions.
	for (unsigned k = 0; k < cols; k += 5)
		marks += "<text class=\"tick\" x=\"" + px(label + k * cell + cell / 2) + "\" y=\"" + px(top - 8) +
			 "\" text-anchor=\"middle\">" + std::to_string(k) + "</text>\n";
	for (size_t s = 0; s < v.sides.size(); s++) {
		const report_side &side = *v.sides[s];
		// Panels are stacked, not overlaid. With nine rows B starts at 34 + 153 + 26 = 213, and
		// its letter, 8 pixels higher, falls in the gap.
		double y0 = top + s * (panel + gap);
		if (v.against())
			marks += "<text class=\"axis-name\" x=\"4\" y=\"" + px(y0 - 8) + "\">" + (s ? "B" : "A") +
				 "</text>\n";
		marks += "<g class=\"heat " + side_class(v, s) + "\">\n";
		for (size_t r = 0; r < rows.size(); r++) {
			// r is the place on the chart, i the record in the block. They part once an entry is
			// left out: with records 0 and 2 filled, record 2 is drawn at r = 1.
			unsigned i = rows[r];
			double y = y0 + r * cell;
			std::string set = value_text(json_at(side.json, { f + ".set", { i } }));
			desc += (v.against() ? (s ? " B, " : " A, ") : " ") + set + ":";
			marks += "<text class=\"tick\" x=\"" + px(label - 6) + "\" y=\"" + px(y + cell - 4) +
				 "\" text-anchor=\"end\">" + html_escape(set) + "</text>\n";
			for (unsigned k = 0; k < cols; k++) {
				// The number, the shade and the mark's attributes all come from this one
				// reference, so they speak of the same byte.
				value_ref ref{ f + ".rx_fod", { i, k } };
				unsigned b = (unsigned)json_number(side.json, ref);
				desc += " " + std::to_string(b);
				marks += "<rect class=\"cell\" x=\"" + px(label + k * cell) + "\" y=\"" + px(y) +
					 "\" width=\"" + px(cell) + "\" height=\"" + px(cell) + "\" fill=\"" +
					 heat_fill(b) + "\"" + mark_attrs(v, s, ref) + "><title>" +
					 html_escape(set) + " byte " + std::to_string(k) + ": " + std::to_string(b) +
					 "</title></rect>\n";
			}
		}
		marks += "</g>\n";
	}
	std::string svg = svg_open(fr, heading, desc) + marks + "</svg>";

	std::string t = "<table class=\"values heat-values\">\n<caption>rx_fod_data_config, the values "
			"drawn</caption>\n<tr><th>set</th>" +
			std::string(v.against() ? "<th>side</th>" : "") + "<th>index</th>";
	for (unsigned k = 0; k < cols; k++)
		t += "<th>" + std::to_string(k) + "</th>";
	t += "</tr>\n";
	// Sides are the inner loop, so A's and B's rows for one set stand next to each other.
	for (unsigned i : rows)
		for (size_t s = 0; s < v.sides.size(); s++) {
			t += "<tr><th>" + html_escape(value_text(json_at(v.sides[s]->json, { f + ".set", { i } }))) +
			     "</th>" + (v.against() ? std::string("<th>") + (s ? "B" : "A") + "</th>" : "");
			t += value_cell(v, s, { f + ".index", { i } });
			for (unsigned k = 0; k < cols; k++)
				t += value_cell(v, s, { f + ".rx_fod", { i, k } });
			t += "</tr>\n";
		}
	t += "</table>\n";
	std::string missing;
	// The same index counts the block's records and the summary names, so an index absent from
	// rows gives the name of a set that was left out.
	for (unsigned i = 0; i < RX_FOD_END; i++)
		if (std::find(rows.begin(), rows.end(), i) == rows.end())
			missing += std::string(missing.empty() ? "" : ", ") + g_qv7042_rx_fod_summary[i];
	std::string legend = "<p class=\"legend\">A row per set that holds data; a darker cell is a larger byte." +
			     (missing.empty() ? std::string()
					      : " Sets whose entry is all zero (not read), left out: " +
							html_escape(missing) + ".") +
			     "</p>\n";
	return chart_section("chart-rx-fod", heading, svg, legend + t, "");
}

std::string fod_groups_table(const report_view &v)
{
	const std::string f = "multi_tx_config";
	std::string s = "<section class=\"chart-section\" id=\"table-groups\">\n<h3>FOD parameter groups: the set "
			"each TX version takes per voltage pair</h3>\n";
	// As in the heat map, one list of records serves both sides, and a group's A and B rows are
	// adjacent.
	std::vector<unsigned> rows = filled_records(v, f);
	if (rows.empty())
		return s + "<p class=\"no-rows\">No FOD parameter groups: all 15 multi_tx_config records are zero "
			   "(fod_para_group is missing, or its first version was refused).</p>\n</section>\n";
	s += "<table class=\"values groups\">\n<caption>multi_tx_config</caption>\n<tr><th>group</th>" +
	     std::string(v.against() ? "<th>side</th>" : "") + "<th>tx_version</th>";
	for (unsigned c = 0; c < QV7042_FOD_COLUMN_COUNT; c++)
		s += std::string("<th>") + qv7042_fod_columns[c].enumerator + "</th>";
	s += "</tr>\n";
	for (unsigned a : rows)
		for (size_t side = 0; side < v.sides.size(); side++) {
			const ordered_json &j = v.sides[side]->json;
			s += "<tr><th>[" + std::to_string(a) + "]</th>" +
			     (v.against() ? std::string("<th>") + (side ? "B" : "A") + "</th>" : "");
			s += value_cell(v, side, { f + ".tx_version", { a } });
			for (unsigned c = 0; c < QV7042_FOD_COLUMN_COUNT; c++) {
				// The cell refers to the index, the number the block holds; the set's name is only
				// added to its text.
				value_ref ref{ f + ".rx_fod.index", { a, c } };
				// The set is a string only when the index names one. The type is checked first
				// because get<std::string>() throws on any other JSON type.
				const ordered_json &set = json_at(j, { f + ".rx_fod.set", { a, c } });
				s += value_cell(v, side, ref,
						value_text(json_at(j, ref)) + " " +
							(set.is_string() ? set.get<std::string>() : "(no such set)"));
			}
			s += "</tr>\n";
		}
	return s + "</table>\n</section>\n";
}
