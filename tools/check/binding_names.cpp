// Looking a property name up in the bindings' table: a binary search of the
// exact names, then the patterns whose literal the name holds, each compiled
// once and only when a name needs it (std::regex is slow to compile, and most
// runs look no pattern up at all).
#include "binding_names.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <regex>
#include <vector>

namespace {
// dt-core's name syntax ("^[a-zA-Z0-9][a-zA-Z0-9,+\-._]{0,63}$", and "#" and
// 63 more) admits no longer name, so no binding defines one. It also keeps
// std::regex, which recurses once per character, off names long enough to
// exhaust the stack.
constexpr size_t longest_name = 64;

bool is_exact_name(const char *name)
{
	const char *const *end = binding_names + binding_name_count;
	const char *const *it = std::lower_bound(
		binding_names, end, name, [](const char *a, const char *b) { return strcmp(a, b) < 0; });
	return it != end && strcmp(*it, name) == 0;
}

const std::regex &compiled(size_t i)
{
	static std::vector<std::unique_ptr<std::regex>> patterns(binding_pattern_count);
	if (!patterns[i])
		patterns[i] = std::make_unique<std::regex>(binding_patterns[i].regex, std::regex::ECMAScript);
	return *patterns[i];
}
} // namespace

bool binding_defines(const std::string &name)
{
	if (is_exact_name(name.c_str()))
		return true;
	if (name.size() > longest_name)
		return false;
	for (size_t i = 0; i < binding_pattern_count; i++)
		if (name.find(binding_patterns[i].literal) != std::string::npos &&
		    std::regex_search(name, compiled(i)))
			return true;
	return false;
}
