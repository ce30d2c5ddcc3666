# kernel/kfence_live.awk, run by the guest's /init over /sys/kernel/debug/kfence/objects
# with -v prefix=...: the objects KFENCE holds that the module's allocation wrapper
# allocated and nobody has freed, per cache, as "<prefix> <cache>/kfence <count>
# qv7042_kzalloc" (slub's alloc_traces does not list KFENCE's objects). Each object is a
# "kfence-#N: ..., cache=<cache>" line, its allocation stack, and for a freed one a
# "freed by task" line and the freeing stack.
function done_one() { if (ours && !freed) n[cache]++; ours = freed = 0 }
/^kfence-#/ { done_one(); cache = $NF; sub(/.*cache=/, "", cache) }
/^freed by task/ { freed = 1 }
/^ qv7042_kzalloc\+/ && !freed { ours = 1 }
END { done_one(); for (c in n) print prefix, c "/kfence", n[c], "qv7042_kzalloc" }
