// The three shared parsers' tables as charts: temperature bands and time
// steps as step curves of the current limit, output voltage by ASK mode.
#include "report_charts.h"
#include "report_svg.h"
#include "report_tables.h"

namespace {
// Draws the step and mode tables of a block as chart sections. Each chart function asks
// filled_records for the rows, sets both scales from their values, draws one side after the other
// and hands the result to finish, which adds axes, legend and table. The same record index is used
// on both sides, so own_rows narrows the shared rows to what one side holds before its marks are
// drawn. Scales must be set before the first mark, because positions come from them. Marks and
// description grow together in the side loop, and finish needs both complete.
std::string side_class(const report_view &v, size_t s)
{
	return v.against() && s ? "side-b" : "side-a";
}

double num(const report_side &s, const std::string &field, unsigned i)
{
	// The index goes beside the dotted path, not into it: field "temp_para.iout_max" with i = 2
	// asks for iout_max of record 2.
	return json_number(s.json, { field, { i } });
}

std::string n_text(double v)
{
	// The cast drops any fraction toward zero, so 12.9 reads 12.
	return std::to_string((long long)v);
}

// "A: " / "B: " before each side's words in a description.
std::string side_words(const report_view &v, size_t s)
{
	return v.against() ? (s ? " B: " : " A: ") : " ";
}

// The records of one side that hold anything: an empty one is a row the
// other side has, not a step at zero.
std::vector<unsigned> own_rows(const report_side &s, const std::string &field, const std::vector<unsigned> &rows)
{
	std::vector<unsigned> out;
	for (unsigned i : rows)
		if (!record_empty(s.json, field, i))
			out.push_back(i);
	return out;
}

// Every value of the members of each side's own records: what a scale spans.
std::vector<double> values_of(const report_view &v, const std::string &field, const std::vector<unsigned> &rows,
			      std::initializer_list<const char *> members)
{
	// Going through own_rows keeps a row that only the other side has out of the scale. Its zeros
	// would otherwise stretch a temperature axis of 40 to 85 down to 0 and squeeze the bands
	// together.
	std::vector<double> out;
	for (const report_side *s : v.sides)
		for (unsigned i : own_rows(*s, field, rows))
			for (const char *m : members)
				out.push_back(num(*s, field + "." + m, i));
	return out;
}

// What a chart says in place of a frame when no record holds anything.
std::string no_rows(const char *id, const char *heading, const char *what, const std::string &field,
		    const char *property)
{
	return chart_section(id, heading, "", "",
			     std::string("No ") + what + ": every " + field + " record is zero (" + property +
				     " is missing, or no row of it was read).");
}

// The group of side s's marks; its words start on the description.
std::string side_group(const report_view &v, size_t s, std::string &desc)
{
	// Has two effects: it extends the caller's description and opens a group that the caller must
	// close after the side's last mark.
	desc += side_words(v, s);
	return "<g class=\"" + side_class(v, s) + "\">\n";
}

const char both_sides[] = " A is drawn solid, B dashed over it; the table marks the values that differ.";

std::string legend(const report_view &v, const std::string &text)
{
	// The text enters the markup as it stands, so callers pass fixed wording, not values read from
	// a block.
	return "<p class=\"legend\">" + text + (v.against() ? both_sides : "") + "</p>\n";
}

// What a record chart is once its marks are drawn: the SVG in its frame and
// axes, the legend, the table of the members drawn, in the chart's section.
struct record_chart {
	// These pointers are borrowed. The heading is an array local to the chart function, so it has
	// to live until finish has built its string.
	const char *id, *heading;
	std::string field;
	// Names without the table prefix, which finish passes separately as the field; their order is
	// the column order.
	std::vector<std::string> members; // the table's columns
	const char *x_name, *y_name, *legend;
};

std::string finish(const report_view &v, const record_chart &c, const plot_frame &fr, const std::string &desc,
		   const std::string &marks, const std::vector<unsigned> &rows)
{
	// The description is written ahead of the marks, which is why the marks are collected in a
	// string of their own and the SVG is put together only here. The table gets the shared rows,
	// not one side's, so a record missing on one side still has its line.
	std::string svg = svg_open(fr, c.heading, desc) + svg_axes(fr, c.x_name, c.y_name) + marks + "</svg>";
	return chart_section(c.id, c.heading, svg,
			     legend(v, c.legend) +
				     record_table(v, c.field + ", the values drawn", c.field, c.members, rows),
			     "");
}
} // namespace

std::string temperature_chart(const report_view &v)
{
	const std::string f = "temp_para";
	// With two sides a row belongs here if the table needs it for the comparison; own_rows decides
	// later which side draws it.
	std::vector<unsigned> rows = filled_records(v, f);
	const char heading[] = "Temperature steps: current limit against temperature";
	if (rows.empty())
		return no_rows("chart-temp", heading, "temperature steps", f, "rx_temp_para");
	plot_frame fr = make_frame("chart-temp");
	// Zero is left out of the temperature scale, so the axis starts near the lowest value: 40 to
	// 85 gives an axis of 40 to 90. temp_back is included because its diamond may lie outside the
	// bands. The 10 units at both ends keep the markers off the frame's edges.
	fr.x = data_scale(values_of(v, f, rows, { "temp_lth", "temp_hth", "temp_back" }), false, fr.left + 10, fr.width - fr.right - 10);
	// The limits are measured from zero, so heights compare as amounts. The range runs from the
	// bottom edge to the top one because SVG's y grows downwards.
	fr.y = data_scale(values_of(v, f, rows, { "iout_max" }), true, fr.height - fr.bottom, fr.top);

	std::string desc = "Step curve of iout_max against temperature.";
	std::string marks;
	for (size_t s = 0; s < v.sides.size(); s++) {
		const report_side &side = *v.sides[s];
		marks += side_group(v, s, desc);
		std::vector<unsigned> mine = own_rows(side, f, rows);
		// Neighbours are taken from mine, not as i + 1: with records 0 and 2 filled, the curve
		// joins 0 directly to 2.
		for (size_t k = 0; k < mine.size(); k++) {
			unsigned i = mine[k];
			double lth = num(side, f + ".temp_lth", i), hth = num(side, f + ".temp_hth", i);
			double back = num(side, f + ".temp_back", i), iout = num(side, f + ".iout_max", i);
			double y = fr.y.at(iout);
			desc += "band " + std::to_string(i) + " from " + n_text(lth) + " to " + n_text(hth) +
				" at " + n_text(iout) + ", returning at " + n_text(back) + ";";
			// The riser leaves the band's upper end, goes to the next record's level and then
			// along to that record's temp_lth. The last piece bridges a gap or an overlap between
			// the bands, and has no length when the next band starts where this one ends. The last
			// record has no riser.
			if (k + 1 < mine.size()) {
				unsigned j = mine[k + 1];
				marks += "<path class=\"riser\" d=\"M" + px(fr.x.at(hth)) + " " + px(y) + " V" +
					 px(fr.y.at(num(side, f + ".iout_max", j))) + " H" +
					 px(fr.x.at(num(side, f + ".temp_lth", j))) + "\"/>\n";
			}
			// The return line sits 8 units below the band so that it doesn't hide under it. It and
			// the riser come before the band and markers, since SVG paints later shapes on top.
			marks += "<path class=\"return\" d=\"M" + px(fr.x.at(hth)) + " " + px(y + 8) + " H" +
				 px(fr.x.at(back)) + "\"/>\n";
			marks += "<path class=\"band\" d=\"M" + px(fr.x.at(lth)) + " " + px(y) + " H" +
				 px(fr.x.at(hth)) + "\"" + mark_attrs(v, s, { f + ".iout_max", { i } }) + "/>\n";
			// The band's line and its markers ask mark_attrs for different fields, so a change in
			// temp_lth alone concerns this circle and not the whole band.
			marks += "<circle class=\"lth\" r=\"3\" cx=\"" + px(fr.x.at(lth)) + "\" cy=\"" + px(y) +
				 "\"" + mark_attrs(v, s, { f + ".temp_lth", { i } }) + "/>\n";
			marks += "<circle class=\"hth\" r=\"4.5\" cx=\"" + px(fr.x.at(hth)) + "\" cy=\"" + px(y) +
				 "\"" + mark_attrs(v, s, { f + ".temp_hth", { i } }) + "/>\n";
			// A diamond reaching 5 units from its centre, placed where the return line ends.
			double bx = fr.x.at(back), by = y + 8;
			marks += "<path class=\"back\" d=\"M" + px(bx - 5) + " " + px(by) + " L" + px(bx) + " " +
				 px(by - 5) + " L" + px(bx + 5) + " " + px(by) + " L" + px(bx) + " " + px(by + 5) +
				 " Z\"" + mark_attrs(v, s, { f + ".temp_back", { i } }) + "/>\n";
		}
		marks += "</g>\n";
	}
	return finish(v,
		      { "chart-temp", heading, f, { "temp_lth", "temp_hth", "iout_max", "temp_back" }, "temperature",
			"iout_max",
			"Each band is a level line from temp_lth (○) to temp_hth (●) at its iout_max; below it, "
			"the dashed line runs from temp_hth back to temp_back (◆), where the band is taken again "
			"once the temperature falls." },
		      fr, desc, marks, rows);
}

std::string time_chart(const report_view &v)
{
	const std::string f = "time_para";
	std::vector<unsigned> rows = filled_records(v, f);
	const char heading[] = "Time steps: current limit against time";
	if (rows.empty())
		return no_rows("chart-time", heading, "time steps", f, "rx_time_para");
	plot_frame fr = make_frame("chart-time");
	// Room on the right for the last step, which holds from its time on.
	fr.x = data_scale(values_of(v, f, rows, { "time_th" }), true, fr.left + 10, fr.width - fr.right - 40);
	fr.y = data_scale(values_of(v, f, rows, { "iout_max" }), true, fr.height - fr.bottom, fr.top);
	// The scale stops 40 units short of this edge, so even a last step whose time_th is at the
	// axis maximum is drawn with that length.
	double right = fr.width - fr.right;

	std::string desc = "Step curve of iout_max against time_th.";
	std::string marks;
	for (size_t s = 0; s < v.sides.size(); s++) {
		const report_side &side = *v.sides[s];
		marks += side_group(v, s, desc);
		std::vector<unsigned> mine = own_rows(side, f, rows);
		for (size_t k = 0; k < mine.size(); k++) {
			unsigned i = mine[k];
			double t = num(side, f + ".time_th", i), iout = num(side, f + ".iout_max", i);
			double x = fr.x.at(t), y = fr.y.at(iout);
			// A step has no end of its own: it lasts until the time_th of the side's next filled
			// record, or to the frame's edge for the last. Records at 0, 600 and 1800 give steps 0
			// to 600, 600 to 1800 and 1800 to the edge. They are joined in the order own_rows
			// gives, without sorting by time.
			double end = k + 1 < mine.size() ? fr.x.at(num(side, f + ".time_th", mine[k + 1])) : right;
			desc += "from " + n_text(t) + " on, " + n_text(iout) + ";";
			if (k + 1 < mine.size())
				marks += "<path class=\"riser\" d=\"M" + px(end) + " " + px(y) + " V" +
					 px(fr.y.at(num(side, f + ".iout_max", mine[k + 1]))) + "\"/>\n";
			marks += "<path class=\"band\" d=\"M" + px(x) + " " + px(y) + " H" + px(end) + "\"" +
				 mark_attrs(v, s, { f + ".iout_max", { i } }) + "/>\n";
			marks += "<circle class=\"hth\" r=\"4\" cx=\"" + px(x) + "\" cy=\"" + px(y) + "\"" +
				 mark_attrs(v, s, { f + ".time_th", { i } }) + "/>\n";
		}
		marks += "</g>\n";
	}
	return finish(v,
		      { "chart-time", heading, f, { "time_th", "iout_max" }, "time_th", "iout_max",
			"From each time_th (●) on, the current is limited to its iout_max until the next step." },
		      fr, desc, marks, rows);
}

std::string mode_chart(const report_view &v)
{
	const std::string f = "mode_cfg_para";
	std::vector<unsigned> rows = filled_records(v, f);
	const char heading[] = "Mode configurations: output voltage against ASK mode";
	if (rows.empty())
		return no_rows("chart-mode", heading, "mode configurations", f, "rx_mode_cfg_para");
	plot_frame fr = make_frame("chart-mode");
	// The margin of 16 has to hold B's shift of 6 plus the circle's radius of 4.5; a larger shift
	// needs a larger margin.
	fr.x = data_scale(values_of(v, f, rows, { "ask_mode_cfg" }), true, fr.left + 16, fr.width - fr.right - 16);
	fr.y = data_scale(values_of(v, f, rows, { "vout" }), true, fr.height - fr.bottom, fr.top);
	// The bottom edge stands for vout 0 as long as no value is negative, so the risers show the
	// full voltage.
	double base = fr.height - fr.bottom;

	std::string desc = "Points of vout against ask_mode_cfg.";
	std::string marks;
	for (size_t s = 0; s < v.sides.size(); s++) {
		const report_side &side = *v.sides[s];
		// B beside A, so equal points stay visible.
		double shift = v.against() && s ? 6 : 0;
		marks += side_group(v, s, desc);
		std::vector<unsigned> mine = own_rows(side, f, rows);
		for (unsigned i : mine) {
			double ask = num(side, f + ".ask_mode_cfg", i), vout = num(side, f + ".vout", i);
			double x = fr.x.at(ask) + shift, y = fr.y.at(vout);
			desc += "record " + std::to_string(i) + ": mode " + n_text(ask) + ", " + n_text(vout) + ";";
			marks += "<path class=\"riser\" d=\"M" + px(x) + " " + px(base) + " V" + px(y) + "\"/>\n";
			marks += "<circle class=\"hth\" r=\"4.5\" cx=\"" + px(x) + "\" cy=\"" + px(y) + "\"" +
				 mark_attrs(v, s, { f + ".vout", { i } }) + "/>\n";
			// A triangle just above the axis marks the mode, as the circle marks the voltage; it
			// carries ask_mode_cfg, so the two values can be told apart when one differs.
			marks += "<path class=\"back\" d=\"M" + px(x) + " " + px(base - 9) + " L" + px(x - 4) + " " +
				 px(base - 2) + " L" + px(x + 4) + " " + px(base - 2) + " Z\"" +
				 mark_attrs(v, s, { f + ".ask_mode_cfg", { i } }) + "/>\n";
			// Numbers are drawn for the first side alone, to the left of the point and away from
			// B's shifted one. B's record numbers are still in the description.
			if (s == 0)
				marks += "<text class=\"mark-label\" x=\"" + px(x - 4) + "\" y=\"" + px(y - 8) +
					 "\" text-anchor=\"end\">" + std::to_string(i) + "</text>\n";
		}
		marks += "</g>\n";
	}
	return finish(v,
		      { "chart-mode", heading, f, { "vout", "ask_mode_cfg" }, "ask_mode_cfg", "vout",
			"Each record is a point (●, numbered) at its vout above its ask_mode_cfg (▲ on the axis)." },
		      fr, desc, marks, rows);
}
