// The device-tree core's own property names, as one table: the exact names and
// the patterns of dt-schema's core schemas (dt-core, interrupts, the consumer
// schemas of gpio, pinctrl, clock, reset, power-domain, dma, ...), plus the
// two the kernel itself adds (name, linux,phandle).
#include "standard_props.h"

#include <cctype>
#include <cstring>

namespace {
enum class form {
	exact,    // the name itself
	suffix,   // any name ending in it, after at least one character
	cells,    // "#" NAME "-cells"
	numbered, // the text followed by a decimal number: pinctrl-0, pinctrl-1, ...
};

struct standard_name {
	form how;
	const char *text;
	const char *not_after = nullptr; // suffix: not when preceded by this
};

const standard_name standard_names[] = {
	// dt-core.yaml
	{ form::exact, "compatible" },
	{ form::exact, "label" },
	{ form::exact, "reg" },
	{ form::exact, "reg-io-width" },
	{ form::exact, "reg-shift" },
	{ form::exact, "ranges" },
	{ form::exact, "dma-ranges" },
	{ form::exact, "dma-coherent" },
	{ form::exact, "dma-noncoherent" },
	{ form::exact, "status" },
	{ form::exact, "secure-status" },
	{ form::exact, "phandle" },
	{ form::cells, "" },
	{ form::suffix, "-names" },
	{ form::suffix, "-supply" },
	// the kernel: the name of a live-tree node, the old phandle spelling
	{ form::exact, "name" },
	{ form::exact, "linux,phandle" },
	// interrupts.yaml; i2c-controller.yaml for the devices on the bus
	{ form::exact, "interrupt-parent" },
	{ form::exact, "interrupts" },
	{ form::exact, "interrupts-extended" },
	{ form::exact, "wakeup-source" },
	{ form::exact, "host-notify" },
	// gpio-consumer.yaml: "(?<!,nr)-gpios?$"
	{ form::exact, "gpios" },
	{ form::suffix, "-gpios", ",nr" },
	{ form::suffix, "-gpio", ",nr" },
	// pinctrl-consumer.yaml
	{ form::numbered, "pinctrl-" },
	// the other consumer schemas
	{ form::exact, "clocks" },
	{ form::exact, "assigned-clocks" },
	{ form::exact, "assigned-clock-parents" },
	{ form::exact, "assigned-clock-rates" },
	{ form::exact, "resets" },
	{ form::exact, "power-domains" },
	{ form::exact, "dmas" },
	{ form::exact, "io-channels" },
	{ form::exact, "phys" },
	{ form::exact, "pwms" },
	{ form::exact, "mboxes" },
	{ form::exact, "hwlocks" },
	{ form::exact, "interconnects" },
	{ form::exact, "iommus" },
	{ form::exact, "msi-parent" },
};

bool ends_with(const std::string &s, size_t end, const char *tail)
{
	size_t n = strlen(tail);
	return end >= n && s.compare(end - n, n, tail) == 0;
}

bool all_digits(const std::string &s, size_t from)
{
	if (from >= s.size())
		return false;
	for (size_t i = from; i < s.size(); i++)
		if (!isdigit((unsigned char)s[i]))
			return false;
	return true;
}

bool matches(const standard_name &p, const std::string &name)
{
	size_t n = strlen(p.text);
	switch (p.how) {
	case form::exact:
		return name == p.text;
	case form::suffix:
		return name.size() > n && ends_with(name, name.size(), p.text) &&
		       !(p.not_after && ends_with(name, name.size() - n, p.not_after));
	case form::cells:
		return name.size() > strlen("#-cells") && name[0] == '#' &&
		       ends_with(name, name.size(), "-cells");
	case form::numbered:
		return name.compare(0, n, p.text) == 0 && all_digits(name, n);
	}
	return false;
}
} // namespace

bool is_standard_property(const std::string &name)
{
	for (const standard_name &p : standard_names)
		if (matches(p, name))
			return true;
	return false;
}
