# The freestanding C++ core, said once for both builds: the sources of each module and
# the flags that keep them freestanding (no library headers, exceptions, RTTI, static
# constructors or unwind tables). kernel/Kbuild includes this file; CMakeLists.txt reads
# the same assignments, so the host compiles the very files the kernel does, the same way.
QV7042_ADSP_SOURCES := qv7042_adsp/qv7042_adsp_dts.cpp qv7042_adsp/qv7042_rx_fod.cpp \
	qv7042_adsp/qv7042_fod_para_group.cpp qv7042_adsp/qv7042_log_tag.cpp \
	qv7042_adsp/qv7042_props.cpp
QV7042_TARVEL_SOURCES := tarvel/tarvel.cpp
QV7042_ADSP_WLC_SOURCES := adsp_wlc/adsp_wlc.cpp
QV7042_CXX_STD := gnu++20
QV7042_FREESTANDING_FLAGS := -ffreestanding -nostdinc -nostdinc++ -fno-exceptions -fno-rtti \
	-fno-threadsafe-statics -fno-use-cxa-atexit -fno-asynchronous-unwind-tables \
	-fno-unwind-tables -Wno-missing-field-initializers
