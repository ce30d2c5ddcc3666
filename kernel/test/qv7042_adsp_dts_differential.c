// SPDX-License-Identifier: GPL-2.0
/* qv7042_adsp_dts_differential: the guest side of kernel/differential. It reads
 * nodes from a file of the host, builds each as a struct device_node in memory
 * (each property's name and value in a kmalloc of exactly their own length, so
 * KASAN sees a read past either), parses it with qv7042_adsp_parse_dts and writes
 * the results back to the host. The kernel log records of the parses reach the
 * host through this module too, as the kernel's console while it is loaded.
 *
 * Files move through qemu's semihosting (HLT #0xf000, qemu started with
 * -semihosting-config enable=on,userspace=off): no block or network driver is
 * needed, so every kernel of the harness, Debian's included, can do it.
 */
#include <linux/atomic.h>
#include <linux/console.h>
#include <linux/debugfs.h>
#include <linux/fs.h>
#include <linux/kallsyms.h>
#include <linux/kasan.h>
#include <linux/kprobes.h>
#include <linux/module.h>
#include <linux/mutex.h>
#include <linux/notifier.h>
#include <linux/of.h>
#include <linux/panic_notifier.h>
#include <linux/sched.h>
#include <linux/slab.h>
#include <linux/string.h>
#include <linux/uaccess.h>
#include <linux/spinlock.h>

#include "qv7042_adsp/qv7042_adsp.h"
#include "qv7042_test_command.h"
#include "qv7042_test_log_tag.h"

#define MARK "qv7042_diff: "
#define MAX_NAME 4096
#define MAX_VALUE (1 << 20)
#define MAX_PROPS 65536

/* The host's files (paths as qemu sees them), and the log mask of the parses:
 * 0..7, or -1 to leave the module's own.
 */
static char *nodes_path, *results_path, *kmsg_path;
module_param_named(nodes, nodes_path, charp, 0444);
module_param_named(results, results_path, charp, 0444);
module_param_named(kmsg, kmsg_path, charp, 0444);
static int mask = -1;
module_param(mask, int, 0444);
/* Where the parse's log tag lies (qv7042_test_log_tag.h). */
static unsigned long data_base, tag_off;
module_param(data_base, ulong, 0444);
module_param(tag_off, ulong, 0444);

/* ---- semihosting ---- */

enum { SH_OPEN = 0x01, SH_CLOSE = 0x02, SH_WRITE = 0x05, SH_READ = 0x06 };
enum { SH_MODE_RB = 1, SH_MODE_WB = 5 };

static long semihost(unsigned long op, unsigned long *args)
{
	register unsigned long x0 asm("x0") = op;
	register unsigned long x1 asm("x1") = (unsigned long)kasan_reset_tag(args);

	asm volatile("hlt #0xf000" : "+r"(x0) : "r"(x1) : "memory");
	return (long)x0;
}

static long host_open(const char *path, unsigned long mode)
{
	unsigned long args[3] = { (unsigned long)kasan_reset_tag(path), mode, strlen(path) };

	return semihost(SH_OPEN, args);
}

static void host_close(long fd)
{
	unsigned long args[1] = { fd };

	semihost(SH_CLOSE, args);
}

/* Both give 0 when all len bytes moved. */
static int host_write(long fd, const void *buf, size_t len)
{
	unsigned long args[3] = { fd, (unsigned long)kasan_reset_tag(buf), len };

	return len && semihost(SH_WRITE, args) ? -EIO : 0;
}

static int host_read(long fd, void *buf, size_t len)
{
	unsigned long args[3] = { fd, (unsigned long)kasan_reset_tag(buf), len };

	return len && semihost(SH_READ, args) ? -EIO : 0;
}

static int host_read_u32(long fd, u32 *v)
{
	__le32 raw;
	int rc = host_read(fd, &raw, sizeof(raw));

	*v = le32_to_cpu(raw);
	return rc;
}

static int host_write_u32(long fd, u32 v)
{
	__le32 raw = cpu_to_le32(v);

	return host_write(fd, &raw, sizeof(raw));
}

/* ---- the kernel log's way out ---- */

/* While loaded, this module is the kernel's only console, an extended one: it
 * gets every record in /dev/kmsg's form ("prio,seq,usec,flags;text\n", the
 * same escapes), with the guest's console log level at 8 for the parses. The
 * records gather here and go to the host a buffer at a time, and at once
 * during an oops or a panic, which may end the guest. The consoles that were
 * enabled are stopped meanwhile, so the serial line does not print what the
 * raised level lets through.
 */
static long kmsg_fd = -1;
static DEFINE_RAW_SPINLOCK(kmsg_lock);
static char kmsg_buf[65536];
static size_t kmsg_used;
static struct console *stopped[8];
static int n_stopped;

/* Under kmsg_lock. */
static void kmsg_flush(void)
{
	if (kmsg_fd >= 0 && kmsg_used)
		host_write(kmsg_fd, kmsg_buf, kmsg_used);
	kmsg_used = 0;
}

static void kmsg_console_write(struct console *con, const char *text, unsigned int len)
{
	unsigned long flags;

	raw_spin_lock_irqsave(&kmsg_lock, flags);
	if (kmsg_used + len > sizeof(kmsg_buf))
		kmsg_flush();
	if (len > sizeof(kmsg_buf)) {
		if (kmsg_fd >= 0)
			host_write(kmsg_fd, text, len);
	} else {
		memcpy(kmsg_buf + kmsg_used, text, len);
		kmsg_used += len;
	}
	if (oops_in_progress)
		kmsg_flush();
	raw_spin_unlock_irqrestore(&kmsg_lock, flags);
}

static struct console kmsg_console = {
	.name = "qv7042d",
	.write = kmsg_console_write,
	.flags = CON_EXTENDED | CON_ENABLED,
	.index = -1,
};

/* Everything printed so far through the consoles, then to the host. */
static void kmsg_sync(void)
{
	unsigned long flags;

	console_lock();
	console_unlock();
	raw_spin_lock_irqsave(&kmsg_lock, flags);
	kmsg_flush();
	raw_spin_unlock_irqrestore(&kmsg_lock, flags);
}

/* What was gathered before a panic goes out before qemu ends. */
static int kmsg_panic(struct notifier_block *nb, unsigned long event, void *unused)
{
	if (raw_spin_trylock(&kmsg_lock)) {
		kmsg_flush();
		raw_spin_unlock(&kmsg_lock);
	}
	return NOTIFY_DONE;
}

static struct notifier_block kmsg_panic_nb = { .notifier_call = kmsg_panic };

static void kmsg_take_over(void)
{
	struct console *con;
	int i;

	register_console(&kmsg_console);
	console_lock();
	for_each_console(con)
		if (con != &kmsg_console && (con->flags & CON_ENABLED) &&
		    n_stopped < ARRAY_SIZE(stopped))
			stopped[n_stopped++] = con;
	console_unlock();
	for (i = 0; i < n_stopped; i++)
		console_stop(stopped[i]);
	atomic_notifier_chain_register(&panic_notifier_list, &kmsg_panic_nb);
}

static void kmsg_give_back(void)
{
	int i;

	kmsg_sync();
	atomic_notifier_chain_unregister(&panic_notifier_list, &kmsg_panic_nb);
	unregister_console(&kmsg_console);
	for (i = 0; i < n_stopped; i++)
		console_start(stopped[i]);
}

/* ---- nodes ---- */

static atomic_t allocs = ATOMIC_INIT(0);

static int count_alloc(struct kprobe *p, struct pt_regs *regs)
{
	atomic_inc(&allocs);
	return 0;
}

static struct kprobe alloc_probe = {
	.symbol_name = "qv7042_kzalloc",
	.pre_handler = count_alloc,
};

static void free_node(struct device_node *np)
{
	struct property *pp = np->properties;

	while (pp) {
		struct property *next = pp->next;

		kfree(pp->name);
		kfree(pp->value);
		kfree(pp);
		pp = next;
	}
	kfree(np->full_name);
	kfree(np);
}

/* A node as of_find_property, of_get_property and the of_property_read_*
 * helpers walk it: properties linked in the file's order, so a repeated name
 * is found where it first stands. A value of length 0 is ZERO_SIZE_PTR: not
 * null (as a flattened tree's empty property), and nothing behind it.
 */
static int read_node(long fd, u32 index, struct device_node **out)
{
	struct device_node *np = kzalloc(sizeof(*np), GFP_KERNEL);
	struct property **link;
	u32 n, i, got;
	int rc;

	if (!np)
		return -ENOMEM;
	fwnode_init(&np->fwnode, &of_fwnode_ops);
	np->name = "qv7042";
	np->full_name = kasprintf(GFP_KERNEL, "qv7042-differential-%u", index);
	link = &np->properties;
	rc = np->full_name ? host_read_u32(fd, &got) : -ENOMEM;
	if (!rc && got != index)
		rc = -EPROTO;
	if (!rc)
		rc = host_read_u32(fd, &n);
	if (!rc && n > MAX_PROPS)
		rc = -E2BIG;
	for (i = 0; !rc && i < n; i++) {
		struct property *pp = kzalloc(sizeof(*pp), GFP_KERNEL);
		u32 len;

		if (!pp) {
			rc = -ENOMEM;
			break;
		}
		*link = pp;
		link = &pp->next;
		rc = host_read_u32(fd, &len);
		if (!rc && len > MAX_NAME)
			rc = -E2BIG;
		if (!rc) {
			pp->name = kmalloc(len + 1, GFP_KERNEL);
			rc = pp->name ? host_read(fd, pp->name, len) : -ENOMEM;
		}
		if (!rc) {
			pp->name[len] = 0;
			rc = host_read_u32(fd, &len);
		}
		if (!rc && len > MAX_VALUE)
			rc = -E2BIG;
		if (!rc) {
			pp->value = kmalloc(len, GFP_KERNEL);
			pp->length = len;
			rc = pp->value ? host_read(fd, pp->value, len) : -ENOMEM;
		}
	}
	if (rc) {
		free_node(np);
		return rc;
	}
	*out = np;
	return 0;
}

/* ---- the run ---- */

static char summary[160] = "not run\n";
static struct debugfs_blob_wrapper summary_blob = { summary, 8 };
static DEFINE_MUTEX(run_lock);

static int parse_node(long out, struct device_node *np, u32 index)
{
	static u8 zero[QV7042_ADSP_CONFIG_SIZE];
	struct qv7042_adsp_config *block = NULL;
	u32 size = 0;
	int before = atomic_read(&allocs);
	int rc, n, wrc;

	pr_info(MARK "begin %u\n", index);
	rc = qv7042_adsp_parse_dts(np, &block, &size);
	n = atomic_read(&allocs) - before;
	pr_info(MARK "end %u rc=%d\n", index, rc);
	wrc = host_write_u32(out, index);
	wrc = wrc ?: host_write_u32(out, (u32)rc);
	wrc = wrc ?: host_write_u32(out, size);
	wrc = wrc ?: host_write_u32(out, (u32)n);
	/* The host compares the size as returned; whatever it claims, the block
	 * sent is the structure's own bytes (zeros when the parse gave none).
	 */
	wrc = wrc ?: host_write(out, rc == 0 && block ? (const void *)block : zero, sizeof(zero));
	if (rc == 0)
		kfree(block);
	return wrc;
}

static int run(void)
{
	struct qv7042_test_tag *tag = NULL;
	long in, out;
	char magic[8];
	u32 count = 0, i = 0, old_level = 0;
	int rc;

	if (mask >= 0) {
		tag = qv7042_find_log_tag(data_base, tag_off);
		if (!tag)
			return -ENOENT;
		old_level = tag->level;
		WRITE_ONCE(tag->level, mask);
	}
	in = host_open(nodes_path, SH_MODE_RB);
	out = host_open(results_path, SH_MODE_WB);
	rc = in < 0 || out < 0 ? -ENOENT : host_read(in, magic, sizeof(magic));
	if (!rc && memcmp(magic, "QV7042ND", sizeof(magic)))
		rc = -EPROTO;
	rc = rc ?: host_read_u32(in, &count);
	rc = rc ?: host_write(out, "QV7042KR", 8);
	rc = rc ?: host_write_u32(out, count);
	for (i = 0; !rc && i < count; i++) {
		struct device_node *np;

		rc = read_node(in, i, &np);
		if (rc)
			break;
		rc = parse_node(out, np, i);
		free_node(np);
		cond_resched();
	}
	if (in >= 0)
		host_close(in);
	if (out >= 0)
		host_close(out);
	if (tag)
		WRITE_ONCE(tag->level, old_level);
	scnprintf(summary, sizeof(summary), "nodes=%u of %u rc=%d\n", i, count, rc);
	summary_blob.size = strlen(summary);
	pr_info(MARK "done %s", summary);
	kmsg_sync();
	return rc;
}

static int run_command(unsigned long unused)
{
	mutex_lock(&run_lock);
	run();
	mutex_unlock(&run_lock);
	return 0;
}

static const struct qv7042_command commands[] = {
	{ "run", false, run_command },
};
static const struct qv7042_commands control = { commands, ARRAY_SIZE(commands) };

static struct dentry *dir;

static int __init qv7042_diff_init(void)
{
	int rc;

	if (!nodes_path || !results_path || !kmsg_path)
		return -EINVAL;
	kmsg_fd = host_open(kmsg_path, SH_MODE_WB);
	if (kmsg_fd < 0)
		return -ENOENT;
	rc = register_kprobe(&alloc_probe);
	if (rc) {
		host_close(kmsg_fd);
		return rc;
	}
	dir = debugfs_create_dir("qv7042_differential", NULL);
	debugfs_create_file("control", 0200, dir, (void *)&control, &qv7042_command_fops);
	debugfs_create_blob("summary", 0400, dir, &summary_blob);
	kmsg_take_over();
	return 0;
}

static void __exit qv7042_diff_exit(void)
{
	debugfs_remove_recursive(dir);
	unregister_kprobe(&alloc_probe);
	kmsg_give_back();
	host_close(kmsg_fd);
	kmsg_fd = -1;
}

module_init(qv7042_diff_init);
module_exit(qv7042_diff_exit);

MODULE_LICENSE("GPL v2");
MODULE_DESCRIPTION("kernel/differential's parses of nodes from the host");
