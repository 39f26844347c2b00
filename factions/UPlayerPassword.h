// The player password as the game files keep it: never the password itself, only a salted
// slow hash of it (Argon2id), which is also what a typed password is checked against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Cost of the hash: the interactive limits of the library unless lowered (tests and fuzzing
// lower them to keep runs short; the stored form records the limits it was made with).
extern uint64_t PasswordHashOpsLimit;
extern size_t PasswordHashMemLimit;

// True for a text in the stored form of a hash.
bool IsPasswordHash(const std::string& S);
// A new salted hash of Plain; the empty text for an empty password or when hashing failed
// (reported).
std::string HashPassword(const std::string& Plain);
// True when Typed is the password whose hash is Stored.
bool CheckPassword(const std::string& Typed, const std::string& Stored);

// The hash of the option "Password", made once for each value the option takes and kept:
// writing a game file never hashes again. Empty while the option is empty.
const std::string& PlayerPasswordHash();
// What the player faction's password line holds on a write: Stored itself while it is a
// hash of the current option (checked once per stored text and option value), else the
// option's hash.
std::string PlayerPasswordLine(const std::string& Stored);
