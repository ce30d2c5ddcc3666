// The frame every chart of the page is drawn in: linear scales from data to
// pixels, axes with round ticks, and the <svg> element with its title and
// description, so a chart reads the same way whatever it draws.
#ifndef REPORT_SVG_H
#define REPORT_SVG_H

#include <string>
#include <vector>

// Data range [lo, hi] onto pixels [from, to] (to < from for a y axis, which
// grows upwards).
struct scale {
	double lo = 0, hi = 1;
	double from = 0, to = 1;
	double at(double v) const;
};

// The smallest round range holding every value (and 0 when with_zero).
scale data_scale(const std::vector<double> &values, bool with_zero, double from, double to);

struct plot_frame {
	std::string id;    // of the chart, for its title and description
	double width = 720, height = 300;
	double left = 70, right = 24, top = 20, bottom = 48;
	scale x, y;
};

// A frame of the usual size; its scales still to be set.
plot_frame make_frame(const std::string &id, double height = 300);

// <svg ...><title>…</title><desc>…</desc>: the chart named for assistive
// technology. Both texts are escaped here.
std::string svg_open(const plot_frame &f, const std::string &title, const std::string &desc);

// Both axes with their ticks and names (escaped here); x_ticks false for an
// axis whose places the chart labels itself.
std::string svg_axes(const plot_frame &f, const std::string &x_name, const std::string &y_name,
		     bool x_ticks = true);

// A number for an SVG attribute: one decimal.
std::string px(double v);

#endif
