// Values by their place in decode's JSON, and the attributes that carry them.
#include "report_values.h"
#include "html_text.h"

#include <cctype>

namespace {
const ordered_json null_value;

std::string index_text(const std::vector<unsigned> &index)
{
	std::string s;
	for (size_t i = 0; i < index.size(); i++)
		s += (i ? "." : "") + std::to_string(index[i]);
	return s;
}

bool all_zero_json(const ordered_json &j)
{
	if (j.is_number())
		return j.get<double>() == 0;
	if (j.is_string())
		return j.get<std::string>() == "0x0";
	if (j.is_structured()) {
		for (const auto &[key, v] : j.items())
			if (key != "set" && key != "column" && !all_zero_json(v))
				return false;
		return true;
	}
	return true;
}
} // namespace

const ordered_json &json_at(const ordered_json &j, const value_ref &r)
{
	const ordered_json *at = &j;
	size_t k = 0;
	size_t start = 0;
	while (start <= r.field.size()) {
		size_t dot = r.field.find('.', start);
		std::string key = r.field.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
		if (!at->is_object() || !at->contains(key))
			return null_value;
		at = &(*at)[key];
		// An array is entered while indices remain; one left whole is the
		// value (a byte array shown as one).
		while (at->is_array() && k < r.index.size()) {
			if (r.index[k] >= at->size())
				return null_value;
			at = &(*at)[r.index[k++]];
		}
		if (dot == std::string::npos)
			break;
		if (at->is_array())
			return null_value;
		start = dot + 1;
	}
	return k == r.index.size() ? *at : null_value;
}

double json_number(const ordered_json &j, const value_ref &r)
{
	const ordered_json &v = json_at(j, r);
	return v.is_number() ? v.get<double>() : 0;
}

std::string data_attrs(const report_side &s, const value_ref &r, const char *side)
{
	std::string value = json_at(s.json, r).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
	std::string a = " data-field=\"" + html_escape(r.field) + "\" data-index=\"" +
			index_text(r.index) + "\" data-value=\"" + html_escape(value) + "\"";
	if (side)
		a += std::string(" data-side=\"") + side + "\"";
	return a;
}

value_ref leaf_ref(const block_leaf &l)
{
	value_ref r;
	if (l.type == field_type::gap)
		return r;
	for (size_t i = 0; i < l.path.size(); i++) {
		if (l.path[i] != '[') {
			r.field += l.path[i];
			continue;
		}
		unsigned n = 0;
		for (i++; i < l.path.size() && isdigit((unsigned char)l.path[i]); i++)
			n = n * 10 + (unsigned)(l.path[i] - '0');
		r.index.push_back(n); // l.path[i] is the closing ]
	}
	// A set word is an object in the JSON; its number is the index.
	if (l.type == field_type::set_word)
		r.field += ".index";
	return r;
}

bool record_empty(const ordered_json &j, const std::string &field, unsigned i)
{
	if (!j.contains(field) || !j[field].is_array() || i >= j[field].size())
		return true;
	return all_zero_json(j[field][i]);
}
