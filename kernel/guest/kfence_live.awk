# kernel/guest/kfence_live.awk, run by the guest's /init over /sys/kernel/debug/kfence/objects
# with -v prefix=... -v re=...: the objects KFENCE holds that the product modules allocated
# (re matches a stack line of theirs: %pS names each function's module in brackets) and
# nobody has freed, per cache, as "<prefix> <cache>/kfence <count> (the product modules)"
# (slub's alloc_traces does not list KFENCE's objects). Each object is a
# "kfence-#N: ..., cache=<cache>" line, its allocation stack, and for a freed one a
# "freed by task" line and the freeing stack.
function done_one() { if (ours && !freed) n[cache]++; ours = freed = 0 }
/^kfence-#/ { done_one(); cache = $NF; sub(/.*cache=/, "", cache) }
/^freed by task/ { freed = 1 }
!freed && $0 ~ re { ours = 1 }
END { done_one(); for (c in n) print prefix, c "/kfence", n[c], "(the product modules)" }
