#include "ffi/request_members.h"

#include <algorithm>
#include <limits>

namespace vornel::ffi {

const nlohmann::json *find_member(const nlohmann::json &request, std::string_view key) {
  if (!request.is_object()) return nullptr;
  const auto found = request.find(key);
  return found == request.end() ? nullptr : &*found;
}

const std::string *text_member(const nlohmann::json &request, std::string_view key) {
  const nlohmann::json *member = find_member(request, key);
  return member != nullptr && member->is_string() ? &member->get_ref<const std::string &>() : nullptr;
}

std::uint32_t u32_member(const nlohmann::json &request, std::string_view key, std::uint32_t fallback) {
  const nlohmann::json *member = find_member(request, key);
  // The reader keeps unsigned integers as such and everything with a sign,
  // fraction or exponent (or beyond 64 bits) as another kind.
  if (member == nullptr || !member->is_number_unsigned()) return fallback;
  constexpr std::uint64_t largest = std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(std::min(member->get<std::uint64_t>(), largest));
}

}  // namespace vornel::ffi
