/*
 * Builds and shares the memory blocks behind compiled Molang programs. Packing first validates the
 * index tables, then builds the optional flat and direct forms in per-thread lists, and finally
 * copies everything into one allocation behind a header. Program objects are counted pointers to
 * such a header and are never null, since a default or moved-from one points at a static block
 * that the counting skips. Binding a constant or changing the serial makes a new header that
 * points into an existing block's tables and holds a reference to it. Blocks must stay unchanged
 * once handed out, because copies on several threads may read them.
 */
#include "molang/program.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <span>

#include "molang/block_arena.hpp"
#include "molang/direct_code.hpp"
#include "molang/flat_program.hpp"
#include "util/fault.hpp"

namespace brisklume {

namespace {

// The default program: its tables and its header, never counted or freed.
constinit const MolangExpr kZeroNode{MolangExprKind::kConst, 0, 0, 0, 0};
// The fields are kind, expression index, body first, body count and else index, so this statement
// evaluates node 0 and has no body and no else.
constinit const MolangStatement kZeroStatement{MolangStatementKind::kExpr, 0, 0, 0, kMolangNoIndex};
constinit const MolangIndex kZeroLink = 0;
// Constant initialization means this block is ready before any dynamic initializer runs, so a
// static program object elsewhere can be default-constructed at any time. The flat and direct
// pointers keep their null defaults, and constant_value() answers from the header without them.
constinit const MolangProgram::Block kZeroProgram{
    .references = 0,
    .immortal = true,
    .uses_randomness = false,
    .single_expression = true,
    .serial = 0,
    .node_count = 0,
    .node_total = 1,
    .statement_total = 1,
    .link_total = 1,
    .query_total = 0,
    .variable_total = 0,
    .top_first = 0,
    .top_count = 1,
    .nodes = &kZeroNode,
    .statements = &kZeroStatement,
    .links = &kZeroLink,
    .query_ids = nullptr,
    .variable_ids = nullptr,
    .constant = true,
    .constant_value = 0.0,
};

// Rounds up to the next multiple by integer division: offset 20 with alignment 8 gives 27 / 8 * 8
// = 24, and an offset of 24 stays 24. The alignment must not be zero.
std::size_t round_up(std::size_t offset, std::size_t alignment) {
  return (offset + alignment - 1) / alignment * alignment;
}

std::uint32_t table_size(std::size_t size) {
  // Totals are stored in 32 bits. Staying below kMolangNoIndex also means that no valid index can
  // equal the marker for "no index".
  check(size < kMolangNoIndex, "Molang program table too large");
  return static_cast<std::uint32_t>(size);
}

// The tables are checked once here, so that walks over a packed program need no bounds checks:
// every index is in range and every child comes after its parent, so no walk loops.
void check_parts(const MolangProgramParts& parts) {
  const std::size_t node_total = parts.nodes.size();
  const std::size_t statement_total = parts.statements.size();
  const std::size_t link_total = parts.links.size();
  const auto check_list = [&](std::uint32_t first, std::uint32_t count) {
    // Compares by subtraction because first + count could wrap in 32 bits: 0xFFFFFFFF + 2 would
    // come out as 1 and pass. An empty list may start exactly at link_total.
    check(first <= link_total && count <= link_total - first, "Molang list out of range");
  };
  // Later code reads links[top_first] without a test of its own, so an empty top list has to be
  // refused here.
  check(parts.top_count > 0, "Molang program without statements");
  check_list(parts.top_first, parts.top_count);
  for (std::uint32_t i = 0; i < parts.top_count; ++i) {
    // Top statements have no parent in the table, so they only need to be in range, not in any
    // order.
    check(parts.links[parts.top_first + i] < statement_total, "Molang statement out of range");
  }
  for (std::size_t s = 0; s < statement_total; ++s) {
    const MolangStatement& statement = parts.statements[s];
    const auto check_node = [&](MolangIndex index) {
      check(index < node_total, "Molang statement expression out of range");
    };
    const auto check_body = [&] {
      check_list(statement.body_first, statement.body_count);
      for (std::uint32_t i = 0; i < statement.body_count; ++i) {
        const MolangIndex child = parts.links[statement.body_first + i];
        // Demanding a larger index than the parent's rules out cycles: statement 2 may list 3, but
        // neither itself nor 1.
        check(child > s && child < statement_total, "Molang body statement out of order");
      }
    };
    switch (statement.kind) {
      case MolangStatementKind::kExpr:
      case MolangStatementKind::kReturn:
        check_node(statement.expr);
        break;
      case MolangStatementKind::kBlock:
        check_body();
        break;
      case MolangStatementKind::kIf:
        check_node(statement.expr);
        check_body();
        // The marker means there is no else. Any real else statement obeys the same order rule as
        // a body statement.
        check(statement.else_statement == kMolangNoIndex ||
                  (statement.else_statement > s && statement.else_statement < statement_total),
              "Molang else statement out of order");
        break;
      default:
        raise_fault("unknown Molang statement kind");
    }
  }
  for (std::size_t n = 0; n < node_total; ++n) {
    const MolangExpr& node = parts.nodes[n];
    const auto check_child = [&](MolangIndex child) {
      // The same order rule as for statements. It makes a recursive walk over nodes end, since
      // each step down strictly raises the index.
      check(child > n && child < node_total, "Molang child node out of order");
    };
    switch (node.kind) {
      // Leaves hold no child indexes, so their first and payload fields need no test against the
      // tables.
      case MolangExprKind::kConst:
      case MolangExprKind::kStr:
      case MolangExprKind::kVar:
      case MolangExprKind::kTemp:
      case MolangExprKind::kQuery:
        break;
      case MolangExprKind::kNeg:
      case MolangExprKind::kNot:
      case MolangExprKind::kAssignVar:
      case MolangExprKind::kAssignTemp:
        check_child(node.operand());
        break;
      case MolangExprKind::kBinary:
        // binary_op() casts this byte to the enum unchecked, so a code of 13 or more must not get
        // past this point.
        check(node.op < kMolangBinaryOpCount, "unknown Molang binary operator");
        check_child(node.left());
        check_child(node.right());
        break;
      case MolangExprKind::kStrCompare:
      case MolangExprKind::kCoalesce:
        check_child(node.left());
        check_child(node.right());
        break;
      case MolangExprKind::kConditional:
        check_child(node.condition());
        check_child(node.then_branch());
        check_child(node.else_branch());
        break;
      case MolangExprKind::kQueryCall:
      case MolangExprKind::kMathCall: {
        // argument_count() keeps only the low 32 bits of the payload. Without this test a payload
        // of 2^32 + 2 would be taken for two arguments.
        check(node.payload <= std::numeric_limits<std::uint32_t>::max(),
              "Molang argument count out of range");
        // The list range must hold before the loop reads its links; each link is then checked as a
        // child of this node.
        check_list(node.first, node.argument_count());
        for (std::uint32_t i = 0; i < node.argument_count(); ++i) {
          check_child(parts.links[node.first + i]);
        }
        break;
      }
      default:
        raise_fault("unknown Molang node kind");
    }
  }
}

// Copies a table bytewise into a block and returns its address there. The caller provides an
// offset aligned for T and enough room behind it. An empty table skips the copy, as its data
// pointer may be null, and the returned pointer must then not be read through.
template <class T>
const T* place(std::byte* base, std::size_t offset, std::span<const T> table) {
  if (!table.empty()) std::memcpy(base + offset, table.data(), table.size() * sizeof(T));
  return reinterpret_cast<const T*>(base + offset);
}

// Where each table of a block starts, the header first.
struct TableOffsets {
  std::size_t nodes = 0;
  std::size_t statements = 0;
  std::size_t links = 0;
  std::size_t queries = 0;
  std::size_t variables = 0;
  // The first byte after the last table, and so the size of a block without forms. pack() appends
  // the forms from here on.
  std::size_t end = 0;
};

// Lays the tables out in a fixed order, padding only where the next type needs it. With nodes at
// offset N and one node, one statement of 20 bytes and one link, statements start at N + 16, links
// at N + 36 and query ids at N + 40; three query ids put the variable ids at N + 46.
TableOffsets table_offsets(std::size_t nodes, std::size_t statements, std::size_t links,
                           std::size_t queries, std::size_t variables) {
  TableOffsets at;
  at.nodes = round_up(sizeof(MolangProgram::Block), alignof(MolangExpr));
  at.statements = round_up(at.nodes + nodes * sizeof(MolangExpr), alignof(MolangStatement));
  at.links = round_up(at.statements + statements * sizeof(MolangStatement), alignof(MolangIndex));
  at.queries = round_up(at.links + links * sizeof(MolangIndex), alignof(std::uint16_t));
  // No rounding is needed here, because both id tables hold 16-bit values.
  at.variables = at.queries + queries * sizeof(std::uint16_t);
  at.end = at.variables + variables * sizeof(std::uint16_t);
  return at;
}

// The lists the forms of a program are built into before they are copied into its block.
struct PackScratch {
  // Both lists are reused by later packs on the same thread, so their contents only count when the
  // matching build call returned true in the current pack.
  MolangFlatCode flat;
  MolangDirectCode direct;
};

// Whether the program is one expression statement holding a Const.
bool is_lone_constant(bool single_expression, std::span<const MolangExpr> nodes,
                      std::span<const MolangStatement> statements,
                      std::span<const MolangIndex> links, std::uint32_t top_first) {
  // Needs tables that passed check_parts(), as nothing is bounds-checked here. Only the first top
  // statement is examined; that it is the only one rests on the single_expression flag.
  const MolangStatement& first = statements[links[top_first]];
  return single_expression && first.kind == MolangStatementKind::kExpr &&
         nodes[first.expr].kind == MolangExprKind::kConst;
}

}  // namespace

// No count is taken, since the static block is immortal.
MolangProgram::MolangProgram() noexcept : block_(&kZeroProgram) {}

MolangProgram::MolangProgram(const MolangProgram& other) noexcept : block_(other.block_) {
  retain();
}

// Takes over the reference without touching the count. The source gets the default program, so it
// remains usable and its destructor frees nothing.
MolangProgram::MolangProgram(MolangProgram&& other) noexcept : block_(other.block_) {
  other.block_ = &kZeroProgram;
}

MolangProgram& MolangProgram::operator=(const MolangProgram& other) noexcept {
  // Retaining before releasing matters for self-assignment: if this object held the last
  // reference, releasing first would free the block that is about to be kept.
  other.retain();
  release();
  block_ = other.block_;
  return *this;
}

MolangProgram& MolangProgram::operator=(MolangProgram&& other) noexcept {
  // Without this test a self-move would release the program and leave the object holding the
  // default one.
  if (this != &other) {
    release();
    block_ = other.block_;
    other.block_ = &kZeroProgram;
  }
  return *this;
}

MolangProgram::~MolangProgram() {
  release();
}

void MolangProgram::retain() const noexcept {
  // Relaxed order is enough, because the caller already holds a reference and so the count cannot
  // reach zero meanwhile.
  if (!block_->immortal) block_->references.fetch_add(1, std::memory_order_relaxed);
}

// Drops one reference and, when it was the last, ends the header, gives back its memory and then
// drops the reference to the block whose tables it used.
void MolangProgram::release_block(const Block* block) noexcept {
  if (block->immortal) return;
  // fetch_sub returns the count before the decrement, so 1 means this was the last reference. The
  // acquire and release order makes all use of the block by other threads happen before it is
  // destroyed.
  if (block->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    // Both pointers are copied out first, since the block may not be read after its destructor and
    // its memory may be gone.
    MolangBlockChunk* chunk = block->chunk;
    const Block* owner = block->shared_tables;
    // Every member is trivially destructible except the counter, which is ended here.
    block->~Block();
    // A block cut from a chunk must not be deleted by itself; only its reference to the chunk is
    // given back.
    if (chunk != nullptr) {
      release_block_chunk(chunk);
    } else {
      ::operator delete(const_cast<Block*>(block));
    }
    // This goes one level deep: a shared_tables pointer is always set to a block that has no owner
    // itself.
    if (owner != nullptr) release_block(owner);
  }
}

MolangProgram MolangProgram::pack(const MolangProgramParts& parts) {
  // Must come first, because the form builders and the reads below index the tables without
  // testing.
  check_parts(parts);
  const std::uint32_t node_total = table_size(parts.nodes.size());
  const std::uint32_t statement_total = table_size(parts.statements.size());
  const std::uint32_t link_total = table_size(parts.links.size());
  const std::uint32_t query_total = table_size(parts.query_ids.size());
  const std::uint32_t variable_total = table_size(parts.variable_ids.size());
  const TableOffsets at =
      table_offsets(parts.nodes.size(), parts.statements.size(), parts.links.size(),
                    parts.query_ids.size(), parts.variable_ids.size());
  std::size_t size = at.end;
  // The forms are built into lists kept per thread: a bundle packs hundreds of thousands of
  // small programs, and growing new lists for each would cost more than building them.
  thread_local PackScratch scratch;
  // A false result is not an error. The program then has no flat form and its runs walk the tree.
  const bool flat = build_flat_code(parts, scratch.flat);
  // The direct form is tried only after the flat one succeeded, so a program with a direct root
  // also has flat operations.
  const bool direct = flat && build_direct_code(parts, scratch.direct);
  const std::vector<MolangFlatOp>& flat_ops = scratch.flat.ops;
  const std::vector<MolangDirectNode>& direct_nodes = scratch.direct.nodes;
  const MolangStatement& first = parts.statements[parts.links[parts.top_first]];
  const bool constant = is_lone_constant(parts.single_expression, parts.nodes, parts.statements,
                                         parts.links, parts.top_first);
  // Forms go behind the id tables, with size growing only for those that exist. If the tables end
  // at 100 and the operations need alignment 8, they start at 104; without a flat form the size
  // stays 100.
  const std::size_t flat_at = round_up(size, alignof(MolangFlatOp));
  if (flat) size = flat_at + flat_ops.size() * sizeof(MolangFlatOp);
  const std::size_t direct_at = round_up(size, alignof(MolangDirectNode));
  if (direct) size = direct_at + direct_nodes.size() * sizeof(MolangDirectNode);
  // Offsets are rounded relative to the block's start, so a table is aligned only if the start is.
  // These assertions keep every type within what plain operator new guarantees.
  static_assert(alignof(Block) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  static_assert(alignof(MolangExpr) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  static_assert(alignof(MolangFlatOp) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  static_assert(alignof(MolangDirectNode) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

  // Filled in by the allocator and stored in the header, where release_block() uses it to choose
  // how the memory is returned.
  MolangBlockChunk* chunk = nullptr;
  auto* base = static_cast<std::byte*>(allocate_program_block(size, chunk));
  // The count starts at 1 for the program returned below, whose private constructor adopts the
  // block without retaining it. The place() calls write only behind the header, so they do not
  // disturb it while it is being built. The direct root is the last element of its list, not the
  // first.
  const Block* block = ::new (base) Block{
      .references = 1,
      .immortal = false,
      .uses_randomness = parts.uses_randomness,
      .single_expression = parts.single_expression,
      .serial = parts.serial,
      .node_count = parts.node_count,
      .node_total = node_total,
      .statement_total = statement_total,
      .link_total = link_total,
      .query_total = query_total,
      .variable_total = variable_total,
      .top_first = parts.top_first,
      .top_count = parts.top_count,
      .nodes = place<MolangExpr>(base, at.nodes, parts.nodes),
      .statements = place<MolangStatement>(base, at.statements, parts.statements),
      .links = place<MolangIndex>(base, at.links, parts.links),
      .query_ids = place<std::uint16_t>(base, at.queries, parts.query_ids),
      .variable_ids = place<std::uint16_t>(base, at.variables, parts.variable_ids),
      .flat_ops = flat ? place<MolangFlatOp>(base, flat_at, flat_ops) : nullptr,
      .flat_step_bound = flat ? scratch.flat.step_bound : 0,
      .direct_root =
          direct ? &place<MolangDirectNode>(base, direct_at, direct_nodes)[direct_nodes.size() - 1]
                 : nullptr,
      .direct_steps = direct ? scratch.direct.steps : 0,
      .constant = constant,
      .constant_value = constant ? parts.nodes[first.expr].value() : 0.0,
      .chunk = chunk,
  };
  return MolangProgram(block);
}

MolangProgram MolangProgram::bind_constant(MolangIndex node, double value,
                                           std::uint32_t serial) const {
  const Block& shape = *block_;
  // The range test stands first, so that the node is read only when the index is valid.
  check(node < shape.node_total && shape.nodes[node].kind == MolangExprKind::kConst,
        "bound Molang node is not a constant");
  check(!shape.constant, "a lone Molang constant is not bound");
  // Only the nodes are the copy's own; the other tables stay the shape's, kept alive.
  const Block* owner = shape.shared_tables != nullptr ? shape.shared_tables : &shape;
  // The owner is the block that really holds the shared tables, even when this program is itself a
  // sharing copy. Copies of copies therefore never form a chain.
  const bool counted = !owner->immortal;
  // With the other counts zero, the end offset covers just the header and the nodes: three nodes
  // take 48 bytes behind it.
  const TableOffsets at = table_offsets(shape.node_total, 0, 0, 0, 0);
  MolangBlockChunk* chunk = nullptr;
  auto* base = static_cast<std::byte*>(allocate_program_block(at.end, chunk));
  // The nodes come from this program, not from the owner, so numbers bound earlier survive:
  // binding node 2 and then node 5 keeps both.
  const MolangExpr* nodes = place<MolangExpr>(base, at.nodes, node_table());
  // Changes only the new copy. A Const has no children, so replacing it moves no index and the
  // shared statements and links still fit.
  reinterpret_cast<MolangExpr*>(base + at.nodes)[node] = MolangExpr::make_const(value);
  const Block* block = ::new (base) Block{
      .references = 1,
      .immortal = false,
      .uses_randomness = shape.uses_randomness,
      .single_expression = shape.single_expression,
      .serial = serial,
      .node_count = shape.node_count,
      .node_total = shape.node_total,
      .statement_total = shape.statement_total,
      .link_total = shape.link_total,
      .query_total = shape.query_total,
      .variable_total = shape.variable_total,
      .top_first = shape.top_first,
      .top_count = shape.top_count,
      .nodes = nodes,
      .statements = shape.statements,
      .links = shape.links,
      .query_ids = shape.query_ids,
      .variable_ids = shape.variable_ids,
      .chunk = chunk,
      .shared_tables = counted ? owner : nullptr,
  };
  // Counted only after the allocation, so that a throwing allocation leaves no stray reference.
  // The owner cannot vanish before this, as this program keeps it alive.
  if (counted) owner->references.fetch_add(1, std::memory_order_relaxed);
  return MolangProgram(block);
}

MolangProgram MolangProgram::with_serial(std::uint32_t serial) const {
  const Block* owner = block_->shared_tables != nullptr ? block_->shared_tables : block_;
  // The tables of a block that is never freed need no reference.
  const bool counted = !owner->immortal;
  MolangBlockChunk* chunk = nullptr;
  // Room for the header alone, since no table is copied.
  void* storage = allocate_program_block(sizeof(Block), chunk);
  Block* block = ::new (storage) Block{
      .references = 1,
      .immortal = false,
      .uses_randomness = owner->uses_randomness,
      .single_expression = owner->single_expression,
      .serial = serial,
      .node_count = owner->node_count,
      .node_total = owner->node_total,
      .statement_total = owner->statement_total,
      .link_total = owner->link_total,
      .query_total = owner->query_total,
      .variable_total = owner->variable_total,
      .top_first = owner->top_first,
      .top_count = owner->top_count,
      .nodes = owner->nodes,
      .statements = owner->statements,
      .links = owner->links,
      .query_ids = owner->query_ids,
      .variable_ids = owner->variable_ids,
      .flat_ops = owner->flat_ops,
      .flat_step_bound = owner->flat_step_bound,
      .direct_root = owner->direct_root,
      .direct_steps = owner->direct_steps,
      .constant = owner->constant,
      .constant_value = owner->constant_value,
      .chunk = chunk,
      .shared_tables = counted ? owner : nullptr,
  };
  // Pairs with the release that release_block() does through shared_tables. For the default
  // program nothing is counted, the pointer stays null and only the new header is ever freed.
  if (counted) owner->references.fetch_add(1, std::memory_order_relaxed);
  return MolangProgram(block);
}

MolangProgram MolangProgram::constant(double value, std::uint32_t node_count) {
  // Builds the smallest valid tables: link 0 names statement 0, which names node 0. The serial and
  // the id lists keep their defaults.
  const auto pack_constant = [](double value, std::uint32_t node_count) {
    MolangProgramParts parts;
    parts.nodes.push_back(MolangExpr::make_const(value));
    parts.statements.push_back({MolangStatementKind::kExpr, 0, 0, 0, kMolangNoIndex});
    parts.links.push_back(0);
    parts.top_count = 1;
    parts.node_count = node_count;
    parts.single_expression = true;
    return pack(parts);
  };
  // The bound also keeps node_count a valid first index into the shared table. The table is built
  // once, on the first call that gets here, and returning an entry copies a pointer and raises its
  // count. So constant(1.0) shares kShared[1][1], while constant(1.0, 5) gets a block of its own.
  if (node_count <= 1) {
    // Indexed by node count, then 0 or 1. Compared by bits, so that -0.0 gets its own block.
    static const std::array<std::array<MolangProgram, 2>, 2> kShared = {{
        {pack_constant(0.0, 0), pack_constant(1.0, 0)},
        {pack_constant(0.0, 1), pack_constant(1.0, 1)},
    }};
    const auto bits = std::bit_cast<std::uint64_t>(value);
    if (bits == std::bit_cast<std::uint64_t>(0.0)) return kShared[node_count][0];
    if (bits == std::bit_cast<std::uint64_t>(1.0)) return kShared[node_count][1];
  }
  return pack_constant(value, node_count);
}

// An empty result covers two cases that callers cannot tell apart: the programs are equal, or they
// differ in more than one number. Two lone constants with different values give node 0, which
// bind_constant() would refuse.
std::optional<MolangIndex> differing_constant(const MolangProgram& a, const MolangProgram& b) {
  const std::span<const MolangExpr> a_nodes = a.node_table();
  const std::span<const MolangExpr> b_nodes = b.node_table();
  const auto same_statement = [](const MolangStatement& x, const MolangStatement& y) {
    return x.kind == y.kind && x.expr == y.expr && x.body_first == y.body_first &&
           x.body_count == y.body_count && x.else_statement == y.else_statement;
  };
  // Payloads are compared as bits, so 0.0 and -0.0 count as different, while two NaNs with the
  // same bits count as equal.
  const auto same_node = [](const MolangExpr& x, const MolangExpr& y) {
    return x.kind == y.kind && x.op == y.op && x.name_id == y.name_id && x.first == y.first &&
           x.payload == y.payload;
  };
  // Equal node table sizes are required here, because the loop below indexes both tables with one
  // counter.
  if (a.single_expression() != b.single_expression() ||
      a.uses_randomness() != b.uses_randomness() || a.node_count() != b.node_count() ||
      a_nodes.size() != b_nodes.size() ||
      !std::ranges::equal(a.statement_table(), b.statement_table(), same_statement) ||
      !std::ranges::equal(a.link_table(), b.link_table()) ||
      !std::ranges::equal(a.statements(), b.statements()) ||
      !std::ranges::equal(a.query_ids(), b.query_ids()) ||
      !std::ranges::equal(a.variable_ids(), b.variable_ids())) {
    return std::nullopt;
  }
  std::optional<MolangIndex> differing;
  for (std::size_t i = 0; i < a_nodes.size(); ++i) {
    if (same_node(a_nodes[i], b_nodes[i])) continue;
    // A second difference, or one outside a Const, ends the search. If node 0 is a product of
    // variable node 1 and number node 2, then changing 2 to 3 in node 2 yields index 2, but a
    // different variable in node 1 yields nothing.
    if (differing || a_nodes[i].kind != MolangExprKind::kConst ||
        b_nodes[i].kind != MolangExprKind::kConst) {
      return std::nullopt;
    }
    differing = static_cast<MolangIndex>(i);
  }
  return differing;
}

}  // namespace brisklume
