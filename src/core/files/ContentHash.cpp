/*
 * Produces 64-bit XXH3 hashes as text, either from one buffer in a single call or from an xxHash
 * state that ContentHasher owns from constructor to destructor and feeds part by part.
 */
#include "core/files/ContentHash.h"

#include <cstdio>
#include <new>

#include <xxhash.h>

namespace zarvel::core {

namespace {

std::string hexOf(XXH64_hash_t value)
{
    // Sixteen digits and the terminating null; zero padding keeps the length fixed, so 255 gives
    // 00000000000000ff.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

std::string contentHash(std::string_view bytes)
{
    return hexOf(XXH3_64bits(bytes.data(), bytes.size()));
}

ContentHasher::ContentHasher()
    : m_state(XXH3_createState())
{
    if (!m_state)
        throw std::bad_alloc();
    XXH3_64bits_reset(static_cast<XXH3_state_t*>(m_state));
}

ContentHasher::~ContentHasher()
{
    XXH3_freeState(static_cast<XXH3_state_t*>(m_state));
}

void ContentHasher::add(std::string_view part)
{
    // Even an empty part changes the hash, as its length is still fed.
    const unsigned long long size = part.size();
    XXH3_64bits_update(static_cast<XXH3_state_t*>(m_state), &size, sizeof size);
    XXH3_64bits_update(static_cast<XXH3_state_t*>(m_state), part.data(), part.size());
}

std::string ContentHasher::hex() const
{
    return hexOf(XXH3_64bits_digest(static_cast<const XXH3_state_t*>(m_state)));
}

} // namespace zarvel::core
