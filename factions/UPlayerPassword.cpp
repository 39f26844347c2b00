/*
 * Makes salted Argon2id texts from passwords through libsodium and checks typed passwords against
 * them. When the library cannot start, hashing yields the empty text and a check yields false. The
 * two player functions keep their last answer in statics, so the slow library calls run again only
 * when their input changes.
 */
#include "factions/UPlayerPassword.h"

#include <sodium.h>

#include "core/UProfiler.h"
#include "core/USettings.h"

uint64_t PasswordHashOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
size_t PasswordHashMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

namespace {

bool SodiumReady() {
  // sodium_init returns 1 when the library was already set up, so only a negative result is a
  // failure.
  static const bool Ready = sodium_init() >= 0;
  return Ready;
}

}  // namespace

bool IsPasswordHash(const std::string& S) { return S.rfind(crypto_pwhash_STRPREFIX, 0) == 0; }

std::string HashPassword(const std::string& Plain) {
  if (Plain.empty()) return std::string();
  char Out[crypto_pwhash_STRBYTES];
  if (!SodiumReady() ||
      crypto_pwhash_str_alg(Out, Plain.data(), Plain.size(), PasswordHashOpsLimit,
                            PasswordHashMemLimit, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    Log({"HashPassword", "The password could not be hashed."}, sevError, true, false, 0);
    return std::string();
  }
  return std::string(Out);
}

bool CheckPassword(const std::string& Typed, const std::string& Stored) {
  // A stored text must fit with its closing zero in crypto_pwhash_STRBYTES, as the library's own
  // texts do.
  if (!IsPasswordHash(Stored) || Stored.size() >= crypto_pwhash_STRBYTES || !SodiumReady())
    return false;
  return crypto_pwhash_str_verify(Stored.c_str(), Typed.data(), Typed.size()) == 0;
}

const std::string& PlayerPasswordHash() {
  static std::string HashedValue, Hash;
  // Each hashing draws a new salt, so without the kept text the same password would give a
  // different line on every write.
  if (Password != HashedValue) {
    Hash = HashPassword(Password);
    HashedValue = Password;
  }
  return Hash;
}

std::string PlayerPasswordLine(const std::string& Stored) {
  if (Password.empty()) return std::string();
  static std::string CheckedStored, CheckedValue;
  static bool CheckedOk = false;
  if (IsPasswordHash(Stored)) {
    if (Stored != CheckedStored || Password != CheckedValue) {
      CheckedOk = CheckPassword(Password, Stored);
      CheckedStored = Stored;
      CheckedValue = Password;
    }
    if (CheckedOk) return Stored;
  }
  return PlayerPasswordHash();
}
