# make install: the tool, its man page and bash completion, the public block
# header and the binding under PREFIX (default /usr/local), below DESTDIR when
# it is set (a staging root, as a packager uses it).
# make package: the same files as a .deb (CPack), written to $(BUILD)/.
# dpkg-dev provides dpkg-shlibdeps, which names the package's shared-library
# dependencies.
HOST_PACKAGES += dpkg-dev man-db

PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: install package
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

package: build
	cd $(BUILD) && cpack -G DEB
	@ls $(BUILD)/*.deb
