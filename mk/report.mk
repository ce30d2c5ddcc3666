# qv7042-dts report's pages opened in a real browser: Debian's headless
# Chromium driven by Selenium (tests/report/report_browser_test.py), on the
# example board, a captured block, a phone's tree from linux-source-6.1 with
# the chip added by an overlay (mk/arm64.mk installs linux-source-6.1), two
# --against pairs and hostile inputs. nettle-dev gives the tool its SHA-256.
HOST_PACKAGES += nettle-dev chromium chromium-driver python3-selenium python3-pil fonts-dejavu-core

TEST_TARGETS += test-report
# REPORT_SHOTS=DIR keeps the screenshots there, for a person to look at.
REPORT_SHOTS ?=
.PHONY: test-report
test-report: build
	/usr/bin/python3 tests/report/report_browser_test.py $(BUILD)/qv7042-dts . \
		/usr/src/linux-source-6.1.tar.xz $(REPORT_SHOTS)
