// Scales, ticks and axes for the page's charts.
#include "report_svg.h"
#include "html_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// A step of 1, 2 or 5 times a power of ten giving about n intervals over span.
double round_step(double span, int n)
{
	// The logarithm below needs a positive span.
	if (span <= 0)
		return 1;
	// The step is rounded up, so the span holds at most about n of them: a span of 45 with n = 5
	// gives raw 9, p 1 and a step of 10. Steps never go below 1, because the labels have no
	// decimals and would repeat.
	double raw = span / n;
	double p = std::pow(10, std::floor(std::log10(raw)));
	for (double m : { 1.0, 2.0, 5.0, 10.0 })
		if (m * p >= raw)
			return std::max(1.0, m * p);
	// Reached only if rounding in the logarithm or power leaves ten times p just under raw.
	return std::max(1.0, 10 * p);
}

std::string number_text(double v)
{
	char b[32];
	snprintf(b, sizeof(b), "%.0f", v);
	return b;
}
} // namespace

double scale::at(double v) const
{
	// from may be larger than to, as on the y axis: with 0 to 2000 mapped to 300 to 20, the value
	// 500 lands at 230. A scale without extent gives the middle instead of dividing by zero.
	return hi == lo ? (from + to) / 2 : from + (v - lo) * (to - from) / (hi - lo);
}

scale data_scale(const std::vector<double> &values, bool with_zero, double from, double to)
{
	double lo = values.empty() ? 0 : *std::min_element(values.begin(), values.end());
	double hi = values.empty() ? 1 : *std::max_element(values.begin(), values.end());
	if (with_zero) {
		lo = std::min(lo, 0.0);
		hi = std::max(hi, 0.0);
	}
	// A single distinct value still needs an extent: 50 alone gives an axis of 50 to 51.
	if (hi == lo)
		hi = lo + 1;
	double step = round_step(hi - lo, 5);
	// Both ends move outwards to multiples of the step, so no value falls outside the axis.
	return { std::floor(lo / step) * step, std::ceil(hi / step) * step, from, to };
}

plot_frame make_frame(const std::string &id, double height)
{
	// Only the id and height are set here; the caller must assign the x and y scales before
	// svg_axes reads them.
	plot_frame f;
	f.id = id;
	f.height = height;
	return f;
}

std::string px(double v)
{
	char b[32];
	snprintf(b, sizeof(b), "%.1f", v);
	return b;
}

std::string svg_open(const plot_frame &f, const std::string &title, const std::string &desc)
{
	// The ids derive from the frame's id, which must therefore be unique on the page. The element
	// is left open for the caller to close.
	return "<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" viewBox=\"0 0 " +
	       px(f.width) + " " + px(f.height) + "\" aria-labelledby=\"" + f.id + "-title " + f.id +
	       "-desc\">\n<title id=\"" + f.id + "-title\">" + html_escape(title) + "</title>\n<desc id=\"" +
	       f.id + "-desc\">" + html_escape(desc) + "</desc>\n";
}

std::string svg_axes(const plot_frame &f, const std::string &x_name, const std::string &y_name,
		     bool x_ticks)
{
	// y0 is the bottom edge and y1 the top.
	double x0 = f.left, x1 = f.width - f.right, y0 = f.height - f.bottom, y1 = f.top;
	std::string s = "<g class=\"axes\">\n";
	s += "<path class=\"axis\" d=\"M" + px(x0) + " " + px(y1) + " V" + px(y0) + " H" + px(x1) + "\"/>\n";
	double ys = round_step(f.y.hi - f.y.lo, 5);
	// The extra half step keeps the top tick when repeated addition ends slightly above hi.
	for (double v = f.y.lo; v <= f.y.hi + ys / 2; v += ys) {
		double y = f.y.at(v);
		s += "<path class=\"grid\" d=\"M" + px(x0) + " " + px(y) + " H" + px(x1) + "\"/>";
		s += "<text class=\"tick\" x=\"" + px(x0 - 6) + "\" y=\"" + px(y + 4) +
		     "\" text-anchor=\"end\">" + number_text(v) + "</text>\n";
	}
	if (x_ticks) {
		double xs = round_step(f.x.hi - f.x.lo, 8);
		for (double v = f.x.lo; v <= f.x.hi + xs / 2; v += xs) {
			double x = f.x.at(v);
			s += "<path class=\"axis\" d=\"M" + px(x) + " " + px(y0) + " v5\"/>";
			s += "<text class=\"tick\" x=\"" + px(x) + "\" y=\"" + px(y0 + 18) +
			     "\" text-anchor=\"middle\">" + number_text(v) + "</text>\n";
		}
	}
	s += "<text class=\"axis-name\" x=\"" + px((x0 + x1) / 2) + "\" y=\"" + px(f.height - 6) +
	     "\" text-anchor=\"middle\">" + html_escape(x_name) + "</text>\n";
	s += "<text class=\"axis-name\" transform=\"translate(14 " + px((y0 + y1) / 2) +
	     ") rotate(-90)\" text-anchor=\"middle\">" + html_escape(y_name) + "</text>\n";
	return s + "</g>\n";
}
