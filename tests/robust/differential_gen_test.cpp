// kernel/differential's nodes: SplitMix64 as its authors give it (so a seed means
// the same nodes on any machine), one seed and index always the same bytes, and
// the generated nodes reaching every kind of property decode_props can make.
#include "fuzz/differential_gen.h"
#include "fuzz/prop_script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {
// The first outputs of the reference splitmix64.c for the seed 1234567.
TEST(differential_gen, splitmix64_gives_the_reference_sequence)
{
	splitmix64 g{ 1234567 };
	const uint64_t want[] = { 6457827717110365317ull, 3203168211198807973ull,
				  9817491932198370423ull, 4593380528125082431ull,
				  16408922859458223821ull };
	for (uint64_t w : want)
		EXPECT_EQ(g.next(), w);
}

struct node_id {
	uint64_t seed, index;
};

class node_bytes : public testing::TestWithParam<node_id> {};

// Generated twice, the same bytes; and no other seed or index of the table
// gives them (the index and the seed both reach the stream).
TEST_P(node_bytes, are_the_same_each_time_and_their_own)
{
	const node_id id = GetParam();
	std::string a = differential_node_bytes(id.seed, id.index);
	EXPECT_EQ(a, differential_node_bytes(id.seed, id.index));
	for (node_id other : { node_id{ 1, 0 }, node_id{ 1, 1 }, node_id{ 2, 0 },
			       node_id{ 0, 0 }, node_id{ 1ull << 40, 7 } })
		if (other.seed != id.seed || other.index != id.index) {
			EXPECT_NE(a, differential_node_bytes(other.seed, other.index))
				<< "seed " << other.seed << " index " << other.index;
		}
}

INSTANTIATE_TEST_SUITE_P(ids, node_bytes,
			 testing::Values(node_id{ 1, 0 }, node_id{ 1, 1 }, node_id{ 2, 0 },
					 node_id{ 0, 0 }, node_id{ 1ull << 40, 7 }));

// What the generated nodes of one seed must hold somewhere, each a kind of
// property the fuzzer makes and the parse treats in its own way.
struct kind_case {
	const char *what;
	bool (*holds)(const fuzz_prop &p);
};

bool known_name(const std::string &n)
{
	for (size_t i = 0; i < fuzz_known_name_count; i++)
		if (n == fuzz_known_name(i))
			return true;
	return false;
}

bool near_miss(const std::string &n)
{
	for (size_t i = 0; i < fuzz_known_name_count; i++) {
		std::string k = fuzz_known_name(i);
		if (n != k && (n == k.substr(0, k.size() - 1) || n == k + "s" ||
			       (n.size() == k.size() && strcasecmp(n.c_str(), k.c_str()) == 0)))
			return true;
	}
	return false;
}

bool is_group(const fuzz_prop &p)
{
	return p.name == "fod_para_group";
}

const kind_case kind_cases[] = {
	{ "a property the parse reads", [](const fuzz_prop &p) { return known_name(p.name); } },
	{ "a near miss of such a name", [](const fuzz_prop &p) { return near_miss(p.name); } },
	{ "an empty property", [](const fuzz_prop &p) { return p.value.empty(); } },
	{ "an RX FOD set of exactly 30 bytes",
	  [](const fuzz_prop &p) { return p.name.rfind("rx_fod_", 0) == 0 && p.value.size() == 30; } },
	{ "one cell", [](const fuzz_prop &p) { return p.value.size() == 4; } },
	{ "a value longer than 256 bytes", [](const fuzz_prop &p) { return p.value.size() > 256; } },
	{ "groups starting at the accepted version",
	  [](const fuzz_prop &p) { return is_group(p) && p.value.rfind("8866\0", 0) == 0; } },
	{ "groups with another version text",
	  [](const fuzz_prop &p) { return is_group(p) && !p.value.empty() && p.value[0] != '8'; } },
	{ "groups with an unterminated last string",
	  [](const fuzz_prop &p) { return is_group(p) && !p.value.empty() && p.value.back() != '\0'; } },
	{ "groups of more than 75 strings",
	  [](const fuzz_prop &p) {
		  size_t n = 0;
		  for (char c : p.value)
			  n += c == '\0';
		  return is_group(p) && n > 75;
	  } },
	{ "a value with a byte the kernel log escapes",
	  [](const fuzz_prop &p) {
		  for (unsigned char c : p.value)
			  if (c >= 0x7f || (c && c < ' '))
				  return true;
		  return false;
	  } },
};

class generated_nodes : public testing::TestWithParam<kind_case> {};

TEST_P(generated_nodes, hold_every_kind_of_property)
{
	const kind_case &k = GetParam();
	for (uint64_t i = 0; i < 2000; i++) {
		std::string b = differential_node_bytes(1, i);
		for (const fuzz_prop &p :
		     decode_props(reinterpret_cast<const uint8_t *>(b.data()), b.size()))
			if (k.holds(p))
				return;
	}
	ADD_FAILURE() << "no node of the first 2000 of seed 1 holds " << k.what;
}

INSTANTIATE_TEST_SUITE_P(kinds, generated_nodes, testing::ValuesIn(kind_cases),
			 [](const testing::TestParamInfo<kind_case> &info) {
				 std::string n = info.param.what;
				 for (char &c : n)
					 if (!isalnum((unsigned char)c))
						 c = '_';
				 return n;
			 });
} // namespace
