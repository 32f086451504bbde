#include "molang/block_arena.hpp"

#include <new>

namespace brisklume {

struct MolangBlockChunk {
  std::atomic<std::size_t> references;
  std::size_t used;  // bytes of the chunk's storage handed out
};

namespace {

// A chunk's storage follows its header. Large enough that the chunks of a load are few, small
// enough that a load of a handful of programs holds little more than it uses.
constexpr std::size_t kChunkBytes = std::size_t{64} << 10;
// Larger blocks are allocated alone, so that one cannot leave most of a chunk unused.
constexpr std::size_t kLargestChunkBlock = kChunkBytes / 8;
constexpr std::size_t kBlockAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
constexpr std::size_t kChunkStorageStart =
    (sizeof(MolangBlockChunk) + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment;

thread_local MolangBlockArena* open_block_arena = nullptr;

MolangBlockChunk* new_block_chunk() {
  void* storage = ::operator new(kChunkBytes);
  // The arena holds one reference while it cuts blocks from the chunk.
  return ::new (storage) MolangBlockChunk{1, kChunkStorageStart};
}

}  // namespace

MolangBlockArena::MolangBlockArena() noexcept : outer_(open_block_arena), chunk_(nullptr) {
  open_block_arena = this;
}

MolangBlockArena::~MolangBlockArena() {
  open_block_arena = outer_;
  if (chunk_ != nullptr) release_block_chunk(chunk_);
}

void* allocate_program_block(std::size_t size, MolangBlockChunk*& chunk) {
  MolangBlockArena* arena = open_block_arena;
  if (arena == nullptr || size > kLargestChunkBlock) {
    chunk = nullptr;
    return ::operator new(size);
  }
  const std::size_t rounded = (size + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment;
  if (arena->chunk_ == nullptr || kChunkBytes - arena->chunk_->used < rounded) {
    MolangBlockChunk* fresh = new_block_chunk();
    if (arena->chunk_ != nullptr) release_block_chunk(arena->chunk_);
    arena->chunk_ = fresh;
  }
  chunk = arena->chunk_;
  void* block = reinterpret_cast<std::byte*>(chunk) + chunk->used;
  chunk->used += rounded;
  // Only the arena's thread has seen the chunk's storage so far; a block's reference is
  // counted like any other.
  chunk->references.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void retain_block_chunk(MolangBlockChunk* chunk) noexcept {
  chunk->references.fetch_add(1, std::memory_order_relaxed);
}

void release_block_chunk(MolangBlockChunk* chunk) noexcept {
  if (chunk->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    chunk->~MolangBlockChunk();
    ::operator delete(chunk);
  }
}

}  // namespace brisklume
