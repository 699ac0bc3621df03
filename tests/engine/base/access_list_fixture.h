#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace vornel::files::test_lists {

// An access list as the kernel keeps it in its attribute: a version, then
// entries of a tag, permissions and an id, little-endian.
inline std::string access_list(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
  std::string list;
  const auto put = [&list](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) list += static_cast<char>((value >> (8 * i)) & 0xff);
  };
  put(2, 4);
  for (const auto &[tag, permissions, id] : entries) {
    put(tag, 2);
    put(permissions, 2);
    put(id, 4);
  }
  return list;
}

inline constexpr std::uint32_t owner_entry = 0x01, named_user = 0x02, owning_group = 0x04, named_group = 0x08,
                               mask_entry = 0x10, others_entry = 0x20, no_id = 0xffffffff;

}  // namespace vornel::files::test_lists
