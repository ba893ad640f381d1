// MD5 message digest (RFC 1321).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orlekin {

using Md5Digest = std::array<std::uint8_t, 16>;

struct Md5Context {
  std::uint32_t state[4];
  std::uint64_t length;  // bytes seen so far
  std::uint8_t buffer[64];
};

void Md5Init(Md5Context& ctx);
void Md5Update(Md5Context& ctx, const void* data, std::size_t size);
// Pads, yields the digest and wipes the context.
Md5Digest Md5Final(Md5Context& ctx);

Md5Digest Md5OfString(std::string_view bytes);

// Digest of what the open file `fd` holds from its current position to its end, read in
// pieces so that any size fits in memory. A read error gives the digest of no bytes at all.
Md5Digest Md5OfFile(int fd);

// 32 lower-case hexadecimal digits, high nibble first.
std::string Md5DigestText(const Md5Digest& digest);

}  // namespace orlekin
