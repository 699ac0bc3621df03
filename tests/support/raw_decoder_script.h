#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

// Lines for the scripted decoder (support/fake_decoder.h) that answer the
// RAW open and develop exchanges.
namespace vornel::test {

// A complete RawMeta: 3 colours, identity matrices, no lens facts.
nlohmann::json raw_meta_json();

// `reply {"Opened":…}` with the handle and meta.
std::string opened_line(const nlohmann::json &meta, std::uint64_t handle = 7);

// `payload N {"Developed":…}`: a frame of `payload_bytes` filler bytes
// (every sample 0xABAB) under the given size, gain and white-balance scale.
std::string developed_line(std::uint32_t width, std::uint32_t height, float gain, const std::array<float, 3> &wb_scale,
                           std::uint64_t payload_bytes);
// The same with exactly width × height × 6 bytes.
std::string developed_line(std::uint32_t width, std::uint32_t height, float gain,
                           const std::array<float, 3> &wb_scale = {1.0F, 1.0F, 1.0F});

// The scene value of a filler sample at `gain`.
float filler_value(float gain);

}  // namespace vornel::test
