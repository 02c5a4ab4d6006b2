/*
 * Makes random public ids and checks that a text has their form. Twelve random bytes are read
 * fully, then each group of 3 bytes (24 bits) becomes 4 characters of 6 bits each from the
 * 64-character alphabet.
 */
#include "server/submission_id.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr size_t idLength = 16;

} // namespace

std::string newSubmissionId()
{
    std::array<uint8_t, 12> bytes{};
    size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom may return fewer bytes than asked, or be interrupted. The loop fills the rest
        // and retries on EINTR.
        ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("no random bytes from the system");
        }
        filled += size_t(got);
    }
    // Twelve bytes are exactly sixteen six-bit characters.
    std::string id;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6)
            id += alphabet[(group >> shift) & 63];
    }
    return id;
}

bool looksLikeSubmissionId(const std::string& text)
{
    // Only the length and the character set are checked. Any 16-character text over the alphabet
    // passes.
    if (text.size() != idLength)
        return false;
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}
