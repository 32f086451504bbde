#pragma once
// Shared storage for the blocks of many compiled programs. A bundle load packs hundreds of
// thousands of small programs that live and die together with the bundle; while an arena is
// open on the loading thread, their blocks are cut from large chunks instead of being
// allocated one by one. A chunk counts the references to all of its blocks and is freed with
// the last of them, so a program may outlive the arena and move to any thread.
//
//   {
//     MolangBlockArena arena;   // programs packed on this thread from here on share chunks
//     ... compile ...
//   }                           // the programs stay valid; their chunks go with them
#include <atomic>
#include <cstddef>

namespace brisklume {

struct MolangBlockChunk;

class MolangBlockArena {
 public:
  MolangBlockArena() noexcept;
  ~MolangBlockArena();
  MolangBlockArena(const MolangBlockArena&) = delete;
  MolangBlockArena& operator=(const MolangBlockArena&) = delete;

 private:
  friend void* allocate_program_block(std::size_t size, MolangBlockChunk*& chunk);

  MolangBlockArena* outer_;  // the arena open on this thread before this one
  MolangBlockChunk* chunk_;  // the chunk blocks are cut from; null before the first
};

// Storage for a program block of `size` bytes, aligned for any type. From the thread's open
// arena when there is one and the block is small, with one reference on its chunk taken for
// the block (`chunk` is set); otherwise allocated alone (`chunk` is null).
void* allocate_program_block(std::size_t size, MolangBlockChunk*& chunk);

// Another reference to a block of the chunk.
void retain_block_chunk(MolangBlockChunk* chunk) noexcept;
// Drops a reference to a block of the chunk; the last one frees the chunk.
void release_block_chunk(MolangBlockChunk* chunk) noexcept;

}  // namespace brisklume
