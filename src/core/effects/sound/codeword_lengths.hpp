#pragma once
// The codeword lengths of a Vorbis codebook, read only far enough to tell whether they make a
// complete prefix code: with two or more used entries the code must fill the whole code space,
// neither more nor less.
//
//   if (!read_codeword_lengths(bits, book.entries)) return false;
//
// Lengths are the bulk of a setup header: one 5-bit field per entry, each behind a used flag in
// sparse books. Wherever a whole 56-bit window of the packet remains, its fields are unpacked with
// no check per entry, and runs of unused entries are passed over by counting zero flags; near
// the end of the packet, and for lengths given as runs, every field is read checked. (A proof
// per book of the worst case would not do: a large sparse book mostly unused, the commonest kind
// of large book, has a worst case beyond the packet.) The two give the same answer and leave the
// reader in the same place on every input; read_codeword_lengths_checked is the checked reading
// alone, for comparing them.
#include <cstdint>

#include "effects/sound/lsb_bit_reader.hpp"

namespace brisklume {

// Reads the lengths that follow; false when they do not make a complete code or run past the
// end of the packet.
bool read_codeword_lengths(LsbBitReader& bits, std::uint64_t entries);

// The same reading with one bounds-checked read per field.
bool read_codeword_lengths_checked(LsbBitReader& bits, std::uint64_t entries);

}  // namespace brisklume
