// Levenshtein distance with one row of the table, and the bag distance that
// bounds it from below.
#include "edit_distance.h"

#include <algorithm>
#include <cctype>
#include <vector>

std::string lower_case(std::string s)
{
	for (char &c : s)
		c = (char)tolower((unsigned char)c);
	return s;
}

size_t edit_distance(const std::string &a, const std::string &b, size_t limit)
{
	std::vector<size_t> row(b.size() + 1);
	for (size_t j = 0; j <= b.size(); j++)
		row[j] = j;
	for (size_t i = 1; i <= a.size(); i++) {
		size_t diagonal = row[0];
		row[0] = i;
		size_t least = row[0];
		for (size_t j = 1; j <= b.size(); j++) {
			size_t above = row[j];
			row[j] = std::min({ row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1]) });
			diagonal = above;
			least = std::min(least, row[j]);
		}
		if (least > limit)
			return limit + 1;
	}
	return std::min(row[b.size()], limit + 1);
}

size_t bag_distance(const std::string &a, const std::string &b)
{
	int count[256] = {};
	for (unsigned char c : a)
		count[c]++;
	for (unsigned char c : b)
		count[c]--;
	// Each character's surplus once: its count is cleared once taken.
	size_t more = 0, fewer = 0;
	auto take = [&](unsigned char c) {
		if (count[c] > 0)
			more += (size_t)count[c];
		else
			fewer += (size_t)-count[c];
		count[c] = 0;
	};
	for (unsigned char c : a)
		take(c);
	for (unsigned char c : b)
		take(c);
	return std::max(more, fewer);
}
