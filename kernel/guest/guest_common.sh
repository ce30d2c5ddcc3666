# What both inits begin with, read by them with ". /guest_common.sh": busybox's
# applets, the kernel's filesystems, P_<kind> (the prefix of each kind of line,
# from the table the harness reads too), say and has.
/bin/busybox mkdir -p /bin /proc /sys /dev /tmp
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t debugfs debugfs /sys/kernel/debug
mount -t tmpfs tmpfs /tmp

eval "$(sed -n 's/^\([a-z]*\)  *\(@.\) .*/P_\1=\2/p' /protocol)"
say() { echo "$P_say $*"; }
has() { case ",$qv7042_checkers," in *",$1,"*) return 0 ;; esac; return 1; }
