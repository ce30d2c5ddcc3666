// The SHA-256 of a block, as the page's head shows it and as its
// Content-Security-Policy names its one style sheet.
#ifndef BLOCK_DIGEST_H
#define BLOCK_DIGEST_H

#include <string>

// 64 lower-case hex digits, as sha256sum prints them.
std::string sha256_hex(const std::string &bytes);

// The digest in base64, as a CSP source 'sha256-…' takes it.
std::string sha256_base64(const std::string &bytes);

#endif
