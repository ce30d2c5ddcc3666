// Parses running at once on many threads while another thread keeps changing the
// log mask (a relaxed atomic store, as a debugger or sysfs knob would): every block
// equals the single-threaded one, and every log is the single-threaded log with
// some lines left out. Built with ThreadSanitizer, this is also the proof that the
// mask is read without a data race.
#include "qv7042_adsp/qv7042_log.h"
#include "robust_support.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace {
constexpr int parses_per_thread = 150;

struct thread_outcome {
	int parses = 0;
	int bad_rc = 0;
	int bad_blocks = 0;
	int bad_logs = 0;
	int partial_logs = 0; // neither all lines nor none: the mask changed mid-parse
	std::string first_fault;
};

bool is_subsequence(const std::vector<std::string> &part, const std::vector<std::string> &whole)
{
	size_t j = 0;
	for (const std::string &line : part) {
		while (j < whole.size() && whole[j] != line)
			j++;
		if (j == whole.size())
			return false;
		j++;
	}
	return true;
}

void set_mask(u32 mask)
{
	__atomic_store_n(&qv7042_log_tag.level, mask, __ATOMIC_RELAXED);
}

TEST(concurrent_parse, blocks_and_logs_match_the_single_threaded_parse_while_the_mask_changes)
{
	dt_blob blob = example_blob();
	int node = dt_choose_node(blob, "").offset;

	set_mask(LOG_ERR | LOG_WARNING | LOG_INFO);
	parse_result ref = parse_direct(blob, node, mask_left_alone());
	ASSERT_EQ(ref.rc, 0);
	const std::vector<unsigned char> ref_block = kept_block(ref);
	kfree(ref.para);
	ASSERT_GT(ref.log.size(), 20u) << "the example should log its groups and TX FOD bytes";

	unsigned int hw = std::thread::hardware_concurrency();
	const int workers = (int)std::clamp(hw, 4u, 16u);
	std::vector<thread_outcome> outcomes((size_t)workers);
	std::atomic<int> running{ workers };
	host_alloc_stats before = host_alloc_get_stats();

	std::thread mask_changer([&] {
		static const u32 masks[] = { 0, LOG_ERR, LOG_INFO, LOG_ERR | LOG_INFO, 7, 0xff, 2, 5 };
		for (unsigned i = 0; running.load(std::memory_order_acquire) > 0; i++) {
			set_mask(masks[i % (sizeof(masks) / sizeof(masks[0]))]);
			std::this_thread::yield();
		}
	});

	std::vector<std::thread> threads;
	for (int t = 0; t < workers; t++) {
		threads.emplace_back([&, t] {
			thread_outcome &o = outcomes[(size_t)t];
			for (int i = 0; i < parses_per_thread; i++) {
				parse_result p = parse_direct(blob, node, mask_left_alone());
				o.parses++;
				if (p.rc != 0) {
					o.bad_rc++;
					continue;
				}
				if (kept_block(p) != ref_block) {
					if (!o.bad_blocks++)
						o.first_fault = "block of parse " + std::to_string(i);
				}
				if (!is_subsequence(p.log, ref.log)) {
					if (!o.bad_logs++)
						o.first_fault = "log of parse " + std::to_string(i);
				} else if (!p.log.empty() && p.log.size() < ref.log.size()) {
					o.partial_logs++;
				}
				kfree(p.para);
			}
			running.fetch_sub(1, std::memory_order_release);
		});
	}
	for (std::thread &t : threads)
		t.join();
	mask_changer.join();
	set_mask(LOG_ERR | LOG_WARNING | LOG_INFO);

	host_alloc_stats after = host_alloc_get_stats();
	EXPECT_EQ(after.allocs - before.allocs, after.frees - before.frees)
		<< "allocations left unreleased across the threads";
	int partial = 0;
	for (int t = 0; t < workers; t++) {
		const thread_outcome &o = outcomes[(size_t)t];
		SCOPED_TRACE("thread " + std::to_string(t));
		EXPECT_EQ(o.parses, parses_per_thread);
		EXPECT_EQ(o.bad_rc, 0) << "parses that did not return 0";
		EXPECT_EQ(o.bad_blocks, 0) << "blocks unlike the single-threaded one; first: "
					   << o.first_fault;
		EXPECT_EQ(o.bad_logs, 0) << "logs that are not the single-threaded log with lines "
					    "left out; first: "
					 << o.first_fault;
		partial += o.partial_logs;
	}
	RecordProperty("parses_with_a_mask_change_mid_parse", partial);
}
} // namespace
