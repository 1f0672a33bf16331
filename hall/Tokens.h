#ifndef ROCKJAW_HALL_TOKENS_H
#define ROCKJAW_HALL_TOKENS_H

#include <cstddef>
#include <cstdint>
#include <string>

// The hall's secret, made once at its first start and kept in its database,
// so that every process sharing that database deals the same day's seed and
// honours the others' tokens.
const size_t kSecretBytes = 32;

// Bytes from the system's random source (OpenSSL's), or throws.
std::string RandomBytes(size_t count);

// SHA-256 of the bytes, and HMAC-SHA-256 of the message under the key.
std::string Sha256(const std::string& bytes);
std::string Hmac(const std::string& key, const std::string& message);

// Lower-case hexadecimal of the bytes.
std::string Hex(const std::string& bytes);

// Whether the two are the same bytes, in a time that does not tell where they
// first differ.
bool SameBytes(const std::string& a, const std::string& b);

// The day's seed: the same in every hall with this secret, unguessable
// without it. `date` is "YYYY-MM-DD".
uint32_t DaySeed(const std::string& secret, const std::string& date);

// The start token of a game of the day's challenge: when it was given and a
// part of its own (no two alike), signed with the day and the day's seed.
std::string MakeToken(const std::string& secret, int64_t issuedAt);

// Returns "" and sets *issuedAt when the token is one this hall gave, or says
// it is not.
std::string ReadToken(const std::string& secret, const std::string& token, int64_t* issuedAt);

// A key the hall gives once (a run's delete key, a name's key) and what it
// keeps of it.
std::string MakeKey();
std::string KeyHash(const std::string& key);

#endif
