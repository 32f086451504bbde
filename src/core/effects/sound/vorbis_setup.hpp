#pragma once
// The Vorbis setup header, walked only far enough to refuse a stream no decoder could play and to
// learn which modes use the long block: codebooks (sync, lengths, completeness of the Huffman
// code, value lookups), time domain transforms, floors of types 0 and 1, residues, mappings and
// modes. Nothing is decoded or kept beyond one byte per mode.
//
//   std::optional<std::vector<std::uint8_t>> flags = parse_vorbis_setup(packet, channels);
//   // flags->at(mode) is 1 when that mode uses the long block
//
// Fields after the seventh byte are packed least significant bit first; every field must lie
// wholly inside the packet, and all counting is done in 64 bits.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace brisklume {

// The word after the packet type at the start of every Vorbis header packet.
inline constexpr std::string_view kVorbisMagic = "vorbis";

// The mode block flags (one byte, 0 or 1, per mode in order), or none when the packet is not a
// valid setup header for a stream of `channels` channels.
std::optional<std::vector<std::uint8_t>> parse_vorbis_setup(std::span<const std::uint8_t> packet,
                                                            std::uint32_t channels);

// The largest r with r to the power `dimensions` not above `entries`: 0 for no entries, 1 for
// one. With no dimensions every r qualifies; that case gives 0, as a value list of no
// dimensions holds no values.
std::uint64_t lookup1_values(std::uint64_t entries, std::uint64_t dimensions);

// Number of significant bits of x; ilog(0) is 0.
std::uint32_t ilog(std::uint64_t x);

}  // namespace brisklume
