/*
 * Compile-time tests for std::optional, std::vector and string-keyed std::map, false unless a
 * partial specialization matches; matching is exact, so a const-qualified type or a derived class
 * gives false.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace vornel::json::detail {

template <class V>
inline constexpr bool is_optional = false;
template <class V>
inline constexpr bool is_optional<std::optional<V>> = true;

template <class V>
inline constexpr bool is_vector = false;
template <class V, class A>
inline constexpr bool is_vector<std::vector<V, A>> = true;

template <class V>
inline constexpr bool is_string_map = false;
template <class V, class C, class A>
inline constexpr bool is_string_map<std::map<std::string, V, C, A>> = true;

}  // namespace vornel::json::detail
