// The --wrap side of the readers, kstrtoint and the shared parsers: each call
// is recorded for the observing thread, then passed on unchanged to the real
// function. Threads that observe nothing only pay a thread-local test.
#include "observe.h"
#include "tools/input/dt_util.h"
#include "tools/parse_run.h"
#include "tools/tool_error.h"

#include "host/host_env.h"
#include "include/dts/adsp_wlc.h"
#include "include/dts/tarvel.h"
#include "qv7042_adsp/qv7042_adsp.h"

#include <cstring>

extern "C" {
#include <libfdt.h>

// With the linker's --wrap, calls to a wrapped name land in its __wrap_ function and __real_
// reaches the original. C linkage carries no argument types, so these declarations must be kept
// equal to the real functions by hand.
int __real_tarvel_read_u32(const char *tag, const struct device_node *np, const char *name,
			   u32 *out, u32 def);
int __real_tarvel_read_u8_array(const char *tag, const struct device_node *np, const char *name,
				u8 *out, u32 n);
int __real_tarvel_read_count_strings(const char *tag, const struct device_node *np,
				     const char *name, u32 rows, u32 cols);
int __real_tarvel_read_string_index(const char *tag, const struct device_node *np,
				    const char *name, u32 index, const char **out);
int __real_kstrtoint(const char *s, unsigned int base, int *res);
int __real_adsp_wlc_parse_rx_temp_para(const struct device_node *np, struct wlc_temp_para *para);
int __real_adsp_wlc_parse_rx_time_para(const struct device_node *np, struct wlc_time_para *para);
int __real_adsp_wlc_parse_rx_mode_cfg_para(const struct device_node *np,
					   struct wlc_mode_cfg_para *para);
}

namespace {
// Null while the thread observes nothing; during observe_parse it points at that call's event
// list, which the wrappers append to.
thread_local std::vector<parse_event> *trace;
// The read whose first property look-up is still to be seen.
thread_local long open_read = -1;

// Starts an event and returns its index, not a reference: events added during the real call can
// move the vector's storage. What asked holds depends on the kind: the default for a word, the
// length for a byte array, the rows for a string list, else the index or the number base.
size_t begin(event_kind kind, const char *tag, const char *name, uint32_t asked, uint32_t per_row = 0)
{
	parse_event e;
	e.kind = kind;
	e.tag = tag ? tag : "";
	e.name = name ? name : "";
	e.asked = asked;
	e.per_row = per_row;
	trace->push_back(std::move(e));
	open_read = (long)trace->size() - 1;
	return trace->size() - 1;
}

void property_seen(void *, const device_node *, const char *, const void *value, int len)
{
	// Only the first look-up after begin belongs to the read; later ones find open_read at -1 and
	// are ignored.
	if (!trace || open_read < 0)
		return;
	parse_event &e = (*trace)[(size_t)open_read];
	// A property that is present but empty sets found and leaves value without bytes; an absent
	// one leaves found false.
	e.found = value != nullptr;
	if (value)
		e.value.assign((const unsigned char *)value, (const unsigned char *)value + len);
	open_read = -1;
}

void log_seen(void *, int level, const std::string &text)
{
	parse_event e;
	e.kind = event_kind::log;
	e.text = host_log_line(level, text);
	trace->push_back(std::move(e));
}

// Brackets a shared parser's call: events recorded inside it follow its own, and end is one past
// the last. With the parser's event at 5 and three events inside, end is 9, and
// check_shared_tables looks at 6 to 8.
template <typename Call>
int shared(const char *fn, Call call)
{
	if (!trace)
		return call();
	size_t i = begin(event_kind::shared_parser, nullptr, fn, 0);
	// begin opened a read, but this event is none: left open, a look-up by the parser itself would
	// be stored as this event's value.
	open_read = -1;
	int rc = call();
	(*trace)[i].rc = rc;
	(*trace)[i].end = trace->size();
	return rc;
}
} // namespace

extern "C" int __wrap_tarvel_read_u32(const char *tag, const struct device_node *np,
				      const char *name, u32 *out, u32 def)
{
	if (!trace)
		return __real_tarvel_read_u32(tag, np, name, out, def);
	size_t i = begin(event_kind::read_u32, tag, name, def);
	// *out is recorded whatever rc says, since check_lengths quotes it as the first cell or, for a
	// value under 4 bytes, as the default.
	int rc = __real_tarvel_read_u32(tag, np, name, out, def);
	(*trace)[i].rc = rc;
	(*trace)[i].out = *out;
	return rc;
}

extern "C" int __wrap_tarvel_read_u8_array(const char *tag, const struct device_node *np,
					   const char *name, u8 *out, u32 n)
{
	if (!trace)
		return __real_tarvel_read_u8_array(tag, np, name, out, n);
	size_t i = begin(event_kind::read_u8_array, tag, name, n);
	int rc = __real_tarvel_read_u8_array(tag, np, name, out, n);
	(*trace)[i].rc = rc;
	return rc;
}

extern "C" int __wrap_tarvel_read_count_strings(const char *tag, const struct device_node *np,
						const char *name, u32 rows, u32 cols)
{
	if (!trace)
		return __real_tarvel_read_count_strings(tag, np, name, rows, cols);
	size_t i = begin(event_kind::read_count_strings, tag, name, rows, cols);
	int rc = __real_tarvel_read_count_strings(tag, np, name, rows, cols);
	(*trace)[i].rc = rc;
	return rc;
}

extern "C" int __wrap_tarvel_read_string_index(const char *tag, const struct device_node *np,
					       const char *name, u32 index, const char **out)
{
	if (!trace)
		return __real_tarvel_read_string_index(tag, np, name, index, out);
	size_t i = begin(event_kind::read_string_index, tag, name, index);
	int rc = __real_tarvel_read_string_index(tag, np, name, index, out);
	(*trace)[i].rc = rc;
	// After a failed read *out need not have been written by this call, so text stays empty.
	if (rc == 0 && *out)
		(*trace)[i].text = *out;
	return rc;
}

extern "C" int __wrap_kstrtoint(const char *s, unsigned int base, int *res)
{
	if (!trace)
		return __real_kstrtoint(s, base, res);
	size_t i = begin(event_kind::kstrtoint, nullptr, nullptr, base);
	open_read = -1;
	(*trace)[i].text = s ? s : "";
	int rc = __real_kstrtoint(s, base, res);
	(*trace)[i].rc = rc;
	if (rc == 0)
		(*trace)[i].out = *res;
	return rc;
}

extern "C" int __wrap_adsp_wlc_parse_rx_temp_para(const struct device_node *np,
						  struct wlc_temp_para *para)
{
	return shared("adsp_wlc_parse_rx_temp_para",
		      [&] { return __real_adsp_wlc_parse_rx_temp_para(np, para); });
}

extern "C" int __wrap_adsp_wlc_parse_rx_time_para(const struct device_node *np,
						  struct wlc_time_para *para)
{
	return shared("adsp_wlc_parse_rx_time_para",
		      [&] { return __real_adsp_wlc_parse_rx_time_para(np, para); });
}

extern "C" int __wrap_adsp_wlc_parse_rx_mode_cfg_para(const struct device_node *np,
						      struct wlc_mode_cfg_para *para)
{
	return shared("adsp_wlc_parse_rx_mode_cfg_para",
		      [&] { return __real_adsp_wlc_parse_rx_mode_cfg_para(np, para); });
}

observed_parse observe_parse(const dt_blob &blob, int node_offset)
{
	observed_parse r;
	std::vector<host_fdt_property> props = host_fdt_list_properties(blob.data.data(), node_offset);
	device_node np{ blob.data.data(), node_offset, &props };
	parse_options o;
	o.log_mask = 7;
	o.sink = log_seen;

	host_property_observer old_obs;
	void *old_obs_ctx;
	host_set_property_observer(property_seen, nullptr, &old_obs, &old_obs_ctx);
	// From here the wrappers on this thread record. The pointer is cleared once the parse returns,
	// since r.events belongs to this call and later reads must not be appended to it.
	trace = &r.events;
	open_read = -1;
	parse_result p = parse_once(&np, o);
	trace = nullptr;
	host_set_property_observer(old_obs, old_obs_ctx);
	r.rc = p.rc;
	r.block = std::move(p.block);
	return r;
}

dt_blob with_property(const dt_blob &blob, int node_offset, const std::string &name,
		      const std::vector<unsigned char> &value)
{
	// fdt_open_into copies the structure block as it is, so the node keeps
	// its offset in the copy: no walk to find it again by its path (which,
	// with two nodes of one name, could find the other).
	std::vector<char> out(blob.data.size() + value.size() + name.size() + 64);
	// fdt_setprop can only grow the tree within the buffer it was opened into; the 64 spare bytes
	// leave room for the property's header, the padding of its value to 4 bytes and the name's
	// terminator.
	int rc = fdt_open_into(blob.data.data(), out.data(), (int)out.size());
	if (rc == 0)
		rc = fdt_setprop(out.data(), node_offset, name.c_str(), value.data(), (int)value.size());
	if (rc != 0)
		throw tool_error(blob.path, fdt_strerror(rc));
	return dt_blob{ blob.path, std::move(out) };
}

dt_blob empty_node_tree(int *node_offset)
{
	std::vector<char> buf(256);
	int rc = fdt_create_empty_tree(buf.data(), (int)buf.size());
	// libfdt returns errors as negative numbers and a new node's offset as a non-negative one, so
	// a failed creation is carried in node and one test covers both calls.
	int node = rc == 0 ? fdt_add_subnode(buf.data(), 0, "probe") : rc;
	if (node < 0)
		throw tool_error("probe tree", fdt_strerror(node));
	*node_offset = node;
	return dt_blob{ "probe tree", std::move(buf) };
}
