// The seeded generator of kernel/differential's nodes: bytes in the node fuzz
// target's format (decode_props), the same for a seed on any machine.
//
// The generator is SplitMix64 (Steele, Lea and Flood, 2014), written out here,
// with node i's stream seeded by seed ^ ((i + 1) * 0xd1b54a32d192ed03): only
// 64-bit unsigned arithmetic, so no C++ library chooses the results (as std::
// distributions' do).
#ifndef FUZZ_DIFFERENTIAL_GEN_H
#define FUZZ_DIFFERENTIAL_GEN_H

#include <cstdint>
#include <string>

struct splitmix64 {
	uint64_t state;

	uint64_t next()
	{
		uint64_t z = (state += 0x9e3779b97f4a7c15ull);
		z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
		z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
		return z ^ (z >> 31);
	}
	// n > 0; the slight bias of a modulus does not matter here, its sameness does.
	unsigned below(unsigned n) { return (unsigned)(next() % n); }
	bool one_in(unsigned n) { return below(n) == 0; }
	uint8_t byte() { return (uint8_t)next(); }
};

// The bytes of node i of a seed, for decode_props.
std::string differential_node_bytes(uint64_t seed, uint64_t i);

#endif
