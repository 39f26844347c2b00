// Message digests over OpenSSL's libcrypto.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Plat {

using TMd5 = std::array<uint8_t, 16>;

// The MD5 digest (RFC 1321) of the bytes.
TMd5 Md5(const std::string& Bytes);
// The same as 32 lower-case hexadecimal digits.
std::string Md5Hex(const std::string& Bytes);
// Equal bytes, compared in a time that does not depend on where they differ.
bool SameBytes(const void* A, const void* B, size_t Size);
// Overwrites the text's bytes before it is emptied, so that a secret does not stay in memory.
void WipeText(std::string& S);

}  // namespace Plat
