/*
 * Signs and checks the hall's start tokens and makes its one-time keys, using OpenSSL's random
 * source, SHA-256 and HMAC-SHA-256. MakeToken joins the time given, a random hex nonce and a
 * signature. Signature derives that signature from the secret, the day of that time and DaySeed
 * for that day. ReadToken checks the token's shape, rebuilds the signature from the same secret
 * and compares the two in constant time. So a token is honoured by any process holding the same
 * secret, and only while that secret stays the same.
 */
#include "hall/Tokens.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstdlib>
#include <stdexcept>

#include "hall/Days.h"

// Hex digits of an HMAC-SHA-256 in a token.
static const size_t kSignatureDigits = 2 * SHA256_DIGEST_LENGTH;
// Bytes of a key, before it is written in hex.
static const size_t kKeyBytes = 16;

std::string RandomBytes(size_t count)
{
    std::string bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&bytes[0]), static_cast<int>(count)) != 1)
        throw std::runtime_error("the system gave no random bytes");
    return bytes;
}

std::string Sha256(const std::string& bytes)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

std::string Hmac(const std::string& key, const std::string& message)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string Hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

bool SameBytes(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

uint32_t DaySeed(const std::string& secret, const std::string& date)
{
    const std::string mac = Hmac(secret, "seed:" + date);
    // Reads the first four MAC bytes little-endian, so bytes 01 02 03 04 give 0x04030201. The last
    // byte is widened to uint32_t before its shift so that its top bit does not land in a signed
    // int.
    return static_cast<unsigned char>(mac[0]) | static_cast<unsigned char>(mac[1]) << 8 |
           static_cast<unsigned char>(mac[2]) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(mac[3])) << 24;
}

// Bytes of a token's own part, which makes every token given unique even
// within one second, so that spending one spends no other.
static const size_t kNonceBytes = 8;

static std::string Signature(const std::string& secret, int64_t issuedAt, const std::string& nonce)
{
    const std::string day = DayOf(issuedAt);
    return Hex(Hmac(secret, "token:" + day + ":" + std::to_string(DaySeed(secret, day)) + ":" +
                                std::to_string(issuedAt) + ":" + nonce));
}

std::string MakeToken(const std::string& secret, int64_t issuedAt)
{
    const std::string nonce = Hex(RandomBytes(kNonceBytes));
    return std::to_string(issuedAt) + "." + nonce + "." + Signature(secret, issuedAt, nonce);
}

std::string ReadToken(const std::string& secret, const std::string& token, int64_t* issuedAt)
{
    static const char kNotOurs[] = "the token is not one this hall gave";
    const size_t dot = token.find('.');
    // For "12345.<16 hex>.<64 hex>", dot is 5 and second is 22, and the whole token must be 87
    // characters long. At most 12 digits of time are accepted, so strtoll cannot overflow.
    const size_t second = dot + 1 + 2 * kNonceBytes;
    if (dot == std::string::npos || dot == 0 || dot > 12 ||
        token.size() != second + 1 + kSignatureDigits || token[second] != '.' ||
        token.find_first_not_of("0123456789") < dot ||
        token.find_first_not_of("0123456789abcdef", dot + 1) < second)
        return kNotOurs;
    const int64_t moment = std::strtoll(token.c_str(), nullptr, 10);
    const std::string nonce = token.substr(dot + 1, 2 * kNonceBytes);
    // The signature is recomputed from the token's own time and nonce, so a token whose time or
    // nonce was changed no longer matches.
    if (!SameBytes(token.substr(second + 1), Signature(secret, moment, nonce)))
        return kNotOurs;
    *issuedAt = moment;
    return "";
}

std::string MakeKey()
{
    return Hex(RandomBytes(kKeyBytes));
}

std::string KeyHash(const std::string& key)
{
    return Sha256(key);
}
