// SPDX-License-Identifier: GPL-2.0
/* qv7042_adsp_dts_differential: the guest side of kernel/differential. It reads
 * nodes from a file of the host, builds each as a struct device_node in memory
 * (each property's name and value in a kmalloc of exactly their own length, so
 * KASAN sees a read past either), parses it with qv7042_adsp_parse_dts and writes
 * the results back to the host. The kernel log records of the parses reach the
 * host through this module too: the guest's init copies /dev/kmsg into the
 * "kmsg" file here, and a batch of parses waits until its last record has come.
 *
 * Files move through qemu's semihosting (HLT #0xf000, qemu started with
 * -semihosting-config enable=on,userspace=off): no block or network driver is
 * needed, so every kernel of the harness, Debian's included, can do it. */
#include <linux/atomic.h>
#include <linux/debugfs.h>
#include <linux/fs.h>
#include <linux/kallsyms.h>
#include <linux/kasan.h>
#include <linux/kprobes.h>
#include <linux/module.h>
#include <linux/mutex.h>
#include <linux/of.h>
#include <linux/sched.h>
#include <linux/slab.h>
#include <linux/string.h>
#include <linux/uaccess.h>
#include <linux/wait.h>

#include "qv7042_adsp/qv7042_adsp.h"

#define MARK "qv7042_diff: "
/* Parses between two waits for the log to drain: far fewer records than the
 * kernel's log buffer holds, so /dev/kmsg's reader never falls behind it. */
#define BATCH 32
#define DRAIN_TIMEOUT (60 * HZ)
#define MAX_NAME 4096
#define MAX_VALUE (1 << 20)
#define MAX_PROPS 65536

/* The host's files (paths as qemu sees them), and the log mask of the parses:
 * 0..7, or -1 to leave the module's own. */
static char *nodes_path, *results_path, *kmsg_path;
module_param_named(nodes, nodes_path, charp, 0444);
module_param_named(results, results_path, charp, 0444);
module_param_named(kmsg, kmsg_path, charp, 0444);
static int mask = -1;
module_param(mask, int, 0444);
/* Where the log tag lies (it is not exported): the address of the module's
 * .data from sysfs and the tag's offset in it from the .ko's symbol table. */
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

static long kmsg_fd = -1;
static DEFINE_MUTEX(kmsg_lock);
/* One more than the index of the last node whose end record has gone out. */
static atomic_t drained = ATOMIC_INIT(0);
/* The guest's last record (after its checks) has gone out: the reader may stop. */
static bool checks_done;
static DECLARE_WAIT_QUEUE_HEAD(drain_wait);

/* Records gather here and go to the host a buffer at a time: one trap for
 * hundreds of records rather than one each. */
static char kmsg_buf[65536];
static size_t kmsg_used;

/* Under kmsg_lock. */
static int kmsg_flush(void)
{
	int rc = kmsg_fd < 0 ? -EBADF : host_write(kmsg_fd, kmsg_buf, kmsg_used);

	kmsg_used = 0;
	return rc;
}

static int kmsg_put(const char *rec, size_t len, bool flush)
{
	int rc = 0;

	mutex_lock(&kmsg_lock);
	if (kmsg_used + len > sizeof(kmsg_buf))
		rc = kmsg_flush();
	if (!rc && len > sizeof(kmsg_buf)) {
		rc = kmsg_fd < 0 ? -EBADF : host_write(kmsg_fd, rec, len);
	} else if (!rc) {
		memcpy(kmsg_buf + kmsg_used, rec, len);
		kmsg_used += len;
	}
	if (!rc && flush)
		rc = kmsg_flush();
	mutex_unlock(&kmsg_lock);
	return rc;
}

/* One /dev/kmsg record per write ("prio,seq,usec,flags;text\n"), passed on as
 * it is; an end record of a parse moves the drained mark, and the guest's last
 * record sends what is gathered. */
static ssize_t kmsg_write(struct file *file, const char __user *ubuf, size_t len, loff_t *ppos)
{
	static const char end[] = MARK "end ";
	static const char last[] = MARK "checks done";
	char *rec = memdup_user_nul(ubuf, len);
	char *text;
	bool is_last;
	u32 index;
	int rc;

	if (IS_ERR(rec))
		return PTR_ERR(rec);
	text = strchr(rec, ';');
	is_last = text && !strncmp(text + 1, last, sizeof(last) - 1);
	rc = kmsg_put(rec, len, is_last);
	if (!rc && text && !strncmp(text + 1, end, sizeof(end) - 1)) {
		char *num = text + sizeof(end);

		num[strcspn(num, " \n")] = 0;
		if (!kstrtou32(num, 10, &index)) {
			atomic_set(&drained, index + 1);
			wake_up(&drain_wait);
		}
	}
	if (!rc && is_last)
		WRITE_ONCE(checks_done, true);
	kfree(rec);
	return rc ? rc : len;
}

static const struct file_operations kmsg_out_fops = {
	.owner = THIS_MODULE,
	.write = kmsg_write,
	.llseek = noop_llseek,
};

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
 * null (as a flattened tree's empty property), and nothing behind it. */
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

/* ---- the log tag ---- */

struct qv7042_diff_tag {
	const char *name;
	u32 level;
};

static struct qv7042_diff_tag *find_log_tag(void)
{
	static const char want[] = "wireless_qv7042_dts";
	static const char owner[] = " [qv7042_adsp_dts]";
	struct qv7042_diff_tag *tag = (struct qv7042_diff_tag *)(data_base + tag_off);
	char name[sizeof(want)], sym[KSYM_SYMBOL_LEN];
	int n;

	if (!data_base)
		return NULL;
	/* sprint_symbol names the module an address lies in, data included. */
	n = sprint_symbol(sym, (unsigned long)tag);
	if (n < (int)sizeof(owner) - 1 || strcmp(sym + n - (sizeof(owner) - 1), owner))
		return NULL;
	if (copy_from_kernel_nofault(name, tag->name, sizeof(name)) ||
	    memcmp(name, want, sizeof(want)))
		return NULL;
	return tag;
}

/* ---- the run ---- */

static char summary[160] = "not run\n";
static struct debugfs_blob_wrapper summary_blob = { summary, 8 };
static DEFINE_MUTEX(run_lock);

static int wait_drained(u32 upto)
{
	if (!wait_event_timeout(drain_wait, atomic_read(&drained) >= upto, DRAIN_TIMEOUT))
		return -ETIMEDOUT;
	return 0;
}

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
	/* The block's size is the module's own claim; only 1104 bytes are read. */
	wrc = wrc ?: host_write(out, rc == 0 && block ? (const void *)block : zero, sizeof(zero));
	if (rc == 0)
		kfree(block);
	return wrc;
}

static int run(void)
{
	struct qv7042_diff_tag *tag = NULL;
	long in, out;
	char magic[8];
	u32 count = 0, i = 0, old_level = 0;
	int rc;

	if (mask >= 0) {
		tag = find_log_tag();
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
	atomic_set(&drained, 0);
	for (i = 0; !rc && i < count; i++) {
		struct device_node *np;

		rc = read_node(in, i, &np);
		if (rc)
			break;
		rc = parse_node(out, np, i);
		free_node(np);
		if (!rc && (i + 1) % BATCH == 0)
			rc = wait_drained(i + 1);
		cond_resched();
	}
	if (!rc)
		rc = wait_drained(count);
	if (in >= 0)
		host_close(in);
	if (out >= 0)
		host_close(out);
	if (tag)
		WRITE_ONCE(tag->level, old_level);
	scnprintf(summary, sizeof(summary), "nodes=%u of %u rc=%d\n", i, count, rc);
	summary_blob.size = strlen(summary);
	pr_info(MARK "done %s", summary);
	return rc;
}

static ssize_t control_write(struct file *file, const char __user *ubuf, size_t len,
			     loff_t *ppos)
{
	char cmd[8];

	if (len >= sizeof(cmd))
		return -EINVAL;
	if (copy_from_user(cmd, ubuf, len))
		return -EFAULT;
	cmd[len] = 0;
	if (strcmp(strim(cmd), "run"))
		return -EINVAL;
	mutex_lock(&run_lock);
	run();
	mutex_unlock(&run_lock);
	return len;
}

static const struct file_operations control_fops = {
	.owner = THIS_MODULE,
	.write = control_write,
	.llseek = noop_llseek,
};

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
	debugfs_create_file("kmsg", 0200, dir, NULL, &kmsg_out_fops);
	debugfs_create_file("control", 0200, dir, NULL, &control_fops);
	debugfs_create_blob("summary", 0400, dir, &summary_blob);
	debugfs_create_bool("checks_done", 0400, dir, &checks_done);
	return 0;
}

static void __exit qv7042_diff_exit(void)
{
	debugfs_remove_recursive(dir);
	unregister_kprobe(&alloc_probe);
	mutex_lock(&kmsg_lock);
	kmsg_flush();
	host_close(kmsg_fd);
	kmsg_fd = -1;
	mutex_unlock(&kmsg_lock);
}

module_init(qv7042_diff_init);
module_exit(qv7042_diff_exit);

MODULE_LICENSE("GPL v2");
MODULE_DESCRIPTION("kernel/differential's parses of nodes from the host");
