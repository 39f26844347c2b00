/*
 * Computes MD5 digests, compares bytes and wipes texts through libcrypto.
 */
#include "platform/UDigest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace Plat {

TMd5 Md5(const std::string& Bytes) {
  TMd5 D{};
  unsigned int Size = 0;
  EVP_Digest(Bytes.data(), Bytes.size(), D.data(), &Size, EVP_md5(), nullptr);
  return D;
}

std::string Md5Hex(const std::string& Bytes) {
  static const char Digits[] = "0123456789abcdef";
  const TMd5 D = Md5(Bytes);
  std::string S;
  S.reserve(32);
  for (uint8_t B : D) {
    // High half first: the byte 0x3f gives "3" and then "f", so 16 bytes make 32 digits.
    S += Digits[B >> 4];
    S += Digits[B & 15];
  }
  return S;
}

bool SameBytes(const void* A, const void* B, size_t Size) { return CRYPTO_memcmp(A, B, Size) == 0; }

void WipeText(std::string& S) {
  // Unlike a plain memset, this overwrite is not dropped by the optimizer.
  if (!S.empty()) OPENSSL_cleanse(S.data(), S.size());
  S.clear();
}

}  // namespace Plat
