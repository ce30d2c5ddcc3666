// A host program the kernel build runs before it compiles the KUnit suite: it
// writes, from the property catalogue, the words a node without properties
// still gets (every u32 row whose default is not 0) as rows of a C initialiser,
// so the suite's expected block cannot drift from the catalogue.
#include "qv7042_adsp/qv7042_props.h"

#include <cstdio>

int main()
{
	printf("/* Written by kunit_defaults from qv7042_adsp/qv7042_props.cpp. */\n"
	       "#define QV7042_CATALOGUE_DEFAULTS \\\n");
	for (const qv7042_prop &p : qv7042_props)
		if (p.kind == QV7042_PROP_U32 && p.def != 0)
			printf("\t{ offsetof(struct qv7042_adsp_config, %s), %uU }, \\\n", p.field,
			       (unsigned)p.def);
	printf("\n");
	return ferror(stdout) ? 1 : 0;
}
