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
// Bytes of a delete key, before it is written in hex.
static const size_t kDeleteKeyBytes = 16;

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
    return static_cast<unsigned char>(mac[0]) | static_cast<unsigned char>(mac[1]) << 8 |
           static_cast<unsigned char>(mac[2]) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(mac[3])) << 24;
}

static std::string Signature(const std::string& secret, int64_t issuedAt)
{
    const std::string day = DayOf(issuedAt);
    return Hex(Hmac(secret, "token:" + day + ":" + std::to_string(DaySeed(secret, day)) + ":" +
                                std::to_string(issuedAt)));
}

std::string MakeToken(const std::string& secret, int64_t issuedAt)
{
    return std::to_string(issuedAt) + "." + Signature(secret, issuedAt);
}

std::string ReadToken(const std::string& secret, const std::string& token, int64_t* issuedAt)
{
    static const char kNotOurs[] = "the token is not one this hall gave";
    const size_t dot = token.find('.');
    if (dot == std::string::npos || dot == 0 || dot > 12 ||
        token.size() != dot + 1 + kSignatureDigits || token.find_first_not_of("0123456789") < dot)
        return kNotOurs;
    const int64_t moment = std::strtoll(token.c_str(), nullptr, 10);
    if (!SameBytes(token.substr(dot + 1), Signature(secret, moment)))
        return kNotOurs;
    *issuedAt = moment;
    return "";
}

std::string MakeDeleteKey()
{
    return Hex(RandomBytes(kDeleteKeyBytes));
}

std::string DeleteKeyHash(const std::string& key)
{
    return Sha256(key);
}
