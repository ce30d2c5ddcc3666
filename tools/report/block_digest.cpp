// SHA-256 from nettle (Debian's nettle-dev), linked statically into the tool
// like libfdt.
#include "block_digest.h"
#include "tools/hex_text.h"

#include <nettle/base64.h>
#include <nettle/sha2.h>


namespace {
// Returns the 32 raw digest bytes, not text: a zero byte may stand anywhere in them, so the
// callers go by the string's size.
std::string digest(const std::string &bytes)
{
	sha256_ctx ctx;
	sha256_init(&ctx);
	sha256_update(&ctx, bytes.size(), reinterpret_cast<const uint8_t *>(bytes.data()));
	uint8_t d[SHA256_DIGEST_SIZE];
	sha256_digest(&ctx, sizeof(d), d);
	return std::string(reinterpret_cast<const char *>(d), sizeof(d));
}
} // namespace

std::string sha256_hex(const std::string &bytes)
{
	std::string out;
	for (unsigned char c : digest(bytes))
		append_hex_byte(out, c);
	return out;
}

std::string sha256_base64(const std::string &bytes)
{
	std::string d = digest(bytes);
	// Base64 turns each started group of three bytes into four characters, so 32 bytes give 44,
	// the last one '='. The encoder adds no terminator.
	std::string out(BASE64_ENCODE_RAW_LENGTH(d.size()), '\0');
	base64_encode_raw(out.data(), d.size(), reinterpret_cast<const uint8_t *>(d.data()));
	return out;
}
