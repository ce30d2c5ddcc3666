# make test-schema: the chip node's binding, docs/bindings/qv7042,adsp.yaml, checked
# offline with Debian's dt-schema and its own core schemas: dt-doc-validate on the
# binding; dt-validate of examples/board.dts, which must give no message at all;
# and dt-validate of the tool fixtures whose planted mistakes a schema can see
# (wrong lengths, unknown names, set names), each of which must be reported.
# Then the binding against the module: the property catalogue's names, kinds,
# lengths and defaults, and the defaults against a parse of an empty node
# (scripts/binding_props.py reads the binding for the Binding tests).
HOST_PACKAGES += dt-schema device-tree-compiler python3-yaml
# check's table of the names the kernel's bindings define is generated from
# Linux 6.1's bindings; with the source installed, a host test regenerates it
# and fails on any difference from the committed table.
HOST_PACKAGES += linux-source-6.1
TEST_TARGETS += test-schema

SCHEMA_BINDING := docs/bindings/qv7042,adsp.yaml
SCHEMA_OUT = $(BUILD)/schema
SCHEMA_FIXTURES := tests/tool/fixtures
SCHEMA_REJECTS := lengths typos set_names
SCHEMA_KINDS := length|unknown_property|set_name

.PHONY: test-schema
test-schema: deps build
	@mkdir -p $(SCHEMA_OUT)
	@echo "dt-doc-validate $(SCHEMA_BINDING)"
	@dt-doc-validate -u $(CURDIR)/docs/bindings $(SCHEMA_BINDING) >$(SCHEMA_OUT)/doc.log 2>&1; \
		rc=$$?; cat $(SCHEMA_OUT)/doc.log; test $$rc -eq 0 && test ! -s $(SCHEMA_OUT)/doc.log
	@dt-mk-schema -j -o $(SCHEMA_OUT)/processed.json docs/bindings
	@echo "dt-validate examples/board.dts"
	@dtc -q -I dts -O dtb -o $(SCHEMA_OUT)/board.dtb examples/board.dts
	@dt-validate -s $(SCHEMA_OUT)/processed.json $(SCHEMA_OUT)/board.dtb >$(SCHEMA_OUT)/board.log 2>&1; \
		rc=$$?; cat $(SCHEMA_OUT)/board.log; test $$rc -eq 0 && test ! -s $(SCHEMA_OUT)/board.log
	@for f in $(SCHEMA_REJECTS); do \
		echo "dt-validate $(SCHEMA_FIXTURES)/$$f.dts (must be rejected)"; \
		dtc -q -I dts -O dtb -i $(SCHEMA_FIXTURES) -o $(SCHEMA_OUT)/$$f.dtb $(SCHEMA_FIXTURES)/$$f.dts || exit 1; \
		dt-validate -s $(SCHEMA_OUT)/processed.json $(SCHEMA_OUT)/$$f.dtb >$(SCHEMA_OUT)/$$f.log 2>&1 || exit 1; \
		for p in $$(sed -n 's/.*planted: //p' $(SCHEMA_FIXTURES)/$$f.dts | tr ' ' '\n' | \
			grep -E ':($(SCHEMA_KINDS))$$' | cut -d: -f1); do \
			grep -q -- "$$p" $(SCHEMA_OUT)/$$f.log || \
				{ echo "$$f.dts: the binding lets $$p through"; cat $(SCHEMA_OUT)/$$f.log; exit 1; }; \
		done; \
	done
	@echo "binding against the property catalogue"
	@$(BUILD)/tests/core/qv7042_core_tests --gtest_filter='Binding.*'
	@echo "binding checks passed"
