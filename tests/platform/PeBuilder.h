// Builds the bytes of a minimal Windows PE file whose only section holds a version resource,
// so that version tests need no Windows tool chain. Layout: headers in the first 0x200 bytes,
// the resource section at file offset 0x200 (address 0x1000) with the directory tree
// RT_VERSION / 1 / 0x409 and one VS_VERSION_INFO block.
#pragma once

#include <cstdint>
#include <string>

namespace orlekin::test {

struct PeVersion {
  uint32_t fileMS = 0x00010000, fileLS = 0;
  uint32_t productMS = 0x00020000, productLS = 0;
  bool pe32Plus = true;
};

// Offsets of the fields that the damage tests overwrite.
struct PeLayout {
  static constexpr size_t kPeOffsetField = 0x3C;
  static constexpr size_t kSectionCount = 0x40 + 6;
  static constexpr size_t kResources = 0x200;
  static constexpr size_t kTypeDirectoryCount = kResources + 14;
  static constexpr size_t kTypeEntryOffset = kResources + 20;
  static constexpr size_t kDataEntry = kResources + 0x48;
  static constexpr size_t kBlock = kResources + 0x58;
  static constexpr size_t kSignature = kBlock + 40;
};

inline void Put16(std::string& b, size_t at, uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

inline std::string BuildVersionedPe(const PeVersion& v) {
  constexpr uint32_t kRva = 0x1000;
  constexpr size_t kBlockSize = 92;  // header 6, key 32, padding 2, fixed information 52
  std::string b(0x400, '\0');

  b[0] = 'M', b[1] = 'Z';
  Put32(b, PeLayout::kPeOffsetField, 0x40);
  b.replace(0x40, 4, std::string("PE\0\0", 4));
  const size_t optionalSize = v.pe32Plus ? 240 : 224;
  Put16(b, 0x44, v.pe32Plus ? 0x8664 : 0x14C);
  Put16(b, PeLayout::kSectionCount, 1);
  Put16(b, 0x54, static_cast<uint32_t>(optionalSize));
  Put16(b, 0x56, 0x2102);  // executable, DLL
  const size_t opt = 0x58;
  Put16(b, opt, v.pe32Plus ? 0x20B : 0x10B);
  Put32(b, opt + 32, 0x1000);  // section alignment
  Put32(b, opt + 36, 0x200);   // file alignment
  Put32(b, opt + 56, 0x2000);  // image size
  Put32(b, opt + 60, 0x200);   // header size
  Put16(b, opt + 68, 2);       // subsystem
  const size_t directories = opt + (v.pe32Plus ? 112 : 96);
  Put32(b, directories - 4, 16);
  Put32(b, directories + 2 * 8, kRva);
  Put32(b, directories + 2 * 8 + 4, 0x58 + kBlockSize);

  const size_t section = opt + optionalSize;
  b.replace(section, 5, ".rsrc");
  Put32(b, section + 8, 0x58 + kBlockSize);  // virtual size
  Put32(b, section + 12, kRva);
  Put32(b, section + 16, 0x200);  // raw size
  Put32(b, section + 20, PeLayout::kResources);
  Put32(b, section + 36, 0x40000040);  // initialised data, readable

  const size_t r = PeLayout::kResources;
  auto directory = [&](size_t at, uint32_t id, uint32_t target) {
    Put16(b, at + 14, 1);
    Put32(b, at + 16, id);
    Put32(b, at + 20, target);
  };
  directory(r, 16, 0x80000018);
  directory(r + 0x18, 1, 0x80000030);
  directory(r + 0x30, 0x409, 0x48);
  Put32(b, PeLayout::kDataEntry, kRva + 0x58);
  Put32(b, PeLayout::kDataEntry + 4, kBlockSize);

  const size_t blk = PeLayout::kBlock;
  Put16(b, blk, kBlockSize);
  Put16(b, blk + 2, 52);
  const char* key = "VS_VERSION_INFO";
  for (size_t i = 0; key[i]; ++i) Put16(b, blk + 6 + 2 * i, static_cast<unsigned char>(key[i]));
  const size_t ffi = blk + 40;
  Put32(b, ffi, 0xFEEF04BD);
  Put32(b, ffi + 4, 0x00010000);
  Put32(b, ffi + 8, v.fileMS);
  Put32(b, ffi + 12, v.fileLS);
  Put32(b, ffi + 16, v.productMS);
  Put32(b, ffi + 20, v.productLS);
  return b;
}

}  // namespace orlekin::test
