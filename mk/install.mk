# make install: the tool, its man page and bash completion, the public block
# header, the binding and the documents under PREFIX (default /usr/local), below
# DESTDIR when it is set (a staging root, as a packager uses it). It builds only
# what it installs (INSTALL_TARGETS), not the test suites; the installed tool is
# stripped (packaging/install_tool.cmake). Under umask 022, as dpkg-buildpackage
# sets it, so the directories it creates are 0755.
# make package: the same files and lintian's overrides as a .deb (CPack),
# written to $(BUILD)/.
# make test-package: lintian on that .deb, which must give no error and no
# warning, and the package's copyright read as a machine-readable one.
# dpkg-dev provides dpkg-shlibdeps, which names the package's shared-library
# dependencies, and dpkg-parsechangelog; python3-debian reads the copyright.
HOST_PACKAGES += dpkg-dev man-db lintian python3-debian
TEST_TARGETS += test-package

PREFIX ?= /usr/local
DESTDIR ?=
INSTALL_TARGETS := qv7042-dts qv7042-dts-help qv7042-dts-doc

.PHONY: install package test-package
install: configure
	cmake --build $(BUILD) -j$(JOBS) --target $(INSTALL_TARGETS)
	umask 022 && DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

package: configure
	cmake --build $(BUILD) -j$(JOBS) --target $(INSTALL_TARGETS)
	rm -f $(BUILD)/qv7042-dts_*.deb
	cd $(BUILD) && umask 022 && cpack -G DEB
	@ls $(BUILD)/*.deb

# Every tag lintian shows by default (errors, warnings) fails; the overridden
# ones are listed (O:), with their reasons from packaging/lintian-overrides.
# lintian itself decides nothing here (--fail-on none: it would count the
# overridden ones too); its exit status is 1 only when it could not run.
test-package: package
	@deb=$$(ls $(BUILD)/qv7042-dts_*.deb) && echo "lintian $$deb" && \
		lintian --show-overrides --fail-on none "$$deb" >$(BUILD)/lintian.log 2>&1; rc=$$?; \
		grep -v '^running with root privileges' $(BUILD)/lintian.log; \
		test $$rc -eq 0 && ! grep -q '^[EW]: ' $(BUILD)/lintian.log
	@scripts/check-copyright packaging/copyright
	@echo "package checks passed"
