#pragma once
// A compiled Molang program: immutable statements and expression nodes whose names are ids of
// the MolangNames it was compiled against.
//
// Layout. Everything of one program lives in one shared, reference-counted block: a table of
// expression nodes, a table of statements, a table of links (index lists) and the two id lists.
// Nodes and statements refer to each other by index, never by pointer, so a program has no
// per-node heap objects; copying a MolangProgram copies one pointer and bumps an atomic count.
// A child always has a larger index than its parent, so every walk ends.
//
// Walking a program:
//   for (MolangIndex s : program.statements()) run(program.statement(s));
// where a statement is
//   kExpr, kReturn   program.node(statement.expr) is the expression;
//   kBlock           program.body(statement) lists its statements (indexes into statement());
//   kIf              program.node(statement.expr) is the condition, program.body(statement) the
//                    statements run when it is true, and statement.else_statement the statement
//                    run when it is false (kMolangNoIndex when there is none).
// An expression node has a kind, an op byte and a name id; its operands are reached with
//   node.operand()                     Neg, Not, AssignVar, AssignTemp (the assigned value)
//   node.left(), node.right()          Binary, StrCompare, Coalesce (tried value, fallback)
//   node.condition(), node.then_branch(), node.else_branch()   Conditional (else always exists)
//   program.arguments(node)            QueryCall, MathCall (indexes into node())
//   node.value()                       Const
// and each of these indexes is resolved with program.node(index).
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace brisklume {

using MolangIndex = std::uint32_t;
struct MolangFlatOp;
struct MolangDirectNode;
struct MolangBlockChunk;
inline constexpr MolangIndex kMolangNoIndex = 0xFFFFFFFFu;

enum class MolangExprKind : std::uint8_t {
  kConst = 0,         // value()
  kStr = 1,           // name_id: string id
  kVar = 2,           // name_id: variable id
  kTemp = 3,          // name_id: temp id
  kQuery = 4,         // name_id: query id
  kQueryCall = 5,     // name_id: query id; at least one argument
  kNeg = 6,           // operand()
  kNot = 7,           // operand()
  kBinary = 8,        // op: MolangBinaryOp; left(), right()
  kStrCompare = 9,    // op: 1 for "==", 0 for "!="; left(), right()
  kConditional = 10,  // condition(), then_branch(), else_branch()
  kCoalesce = 11,     // left() the tried value, right() the fallback
  kAssignVar = 12,    // name_id: variable id; operand() the value
  kAssignTemp = 13,   // name_id: temp id; operand() the value
  kMathCall = 14,     // op: MathFunction id; as many arguments as the function takes
};
inline constexpr std::uint8_t kMolangExprKindCount = 15;

// Binary operator codes: the operator's token kind minus 3.
enum class MolangBinaryOp : std::uint8_t {
  kAdd = 0,
  kSub = 1,
  kMul = 2,
  kDiv = 3,
  kRem = 4,
  kLt = 5,
  kLe = 6,
  kGt = 7,
  kGe = 8,
  kEq = 9,
  kNe = 10,
  kAnd = 11,
  kOr = 12,
};
inline constexpr std::uint8_t kMolangBinaryOpCount = 13;

// One expression node, 16 bytes.
struct MolangExpr {
  MolangExprKind kind = MolangExprKind::kConst;
  std::uint8_t op = 0;
  std::uint16_t name_id = 0;
  std::uint32_t first = 0;    // child 0, or the first link of the argument list
  std::uint64_t payload = 0;  // Const: the value's bits; else child 1 | child 2 << 32, or count

  double value() const { return std::bit_cast<double>(payload); }
  MolangIndex operand() const { return first; }
  MolangIndex left() const { return first; }
  MolangIndex right() const { return static_cast<MolangIndex>(payload); }
  MolangIndex condition() const { return first; }
  MolangIndex then_branch() const { return static_cast<MolangIndex>(payload); }
  MolangIndex else_branch() const { return static_cast<MolangIndex>(payload >> 32); }
  std::uint32_t argument_count() const { return static_cast<std::uint32_t>(payload); }

  MolangBinaryOp binary_op() const { return static_cast<MolangBinaryOp>(op); }

  static MolangExpr make_const(double value) {
    return {MolangExprKind::kConst, 0, 0, 0, std::bit_cast<std::uint64_t>(value)};
  }
  static MolangExpr make_leaf(MolangExprKind kind, std::uint16_t name_id) {
    return {kind, 0, name_id, 0, 0};
  }
  static MolangExpr make_unary(MolangExprKind kind, std::uint16_t name_id, MolangIndex operand) {
    return {kind, 0, name_id, operand, 0};
  }
  static MolangExpr make_pair(MolangExprKind kind, std::uint8_t op, MolangIndex left,
                              MolangIndex right) {
    return {kind, op, 0, left, right};
  }
  static MolangExpr make_conditional(MolangIndex condition, MolangIndex then_branch,
                                     MolangIndex else_branch) {
    return {MolangExprKind::kConditional, 0, 0, condition,
            then_branch | (static_cast<std::uint64_t>(else_branch) << 32)};
  }
  // A call whose argument list is links[first_link, first_link + count).
  static MolangExpr make_call(MolangExprKind kind, std::uint8_t op, std::uint16_t name_id,
                              std::uint32_t first_link, std::uint32_t count) {
    return {kind, op, name_id, first_link, count};
  }
};
static_assert(sizeof(MolangExpr) == 16);

enum class MolangStatementKind : std::uint8_t {
  kExpr = 0,
  kReturn = 1,
  kBlock = 2,
  kIf = 3,
};

struct MolangStatement {
  MolangStatementKind kind = MolangStatementKind::kExpr;
  MolangIndex expr = kMolangNoIndex;            // Expr, Return: the value; If: the condition
  std::uint32_t body_first = 0;                 // Block, If: first link of the body
  std::uint32_t body_count = 0;                 // Block, If: statements in the body
  MolangIndex else_statement = kMolangNoIndex;  // If: the else statement, if any
};

// The tables of a program before it is packed into its block.
struct MolangProgramParts {
  std::vector<MolangExpr> nodes;
  std::vector<MolangStatement> statements;
  std::vector<MolangIndex> links;
  std::uint32_t top_first = 0;  // the program's own statement list is links[top_first, +count)
  std::uint32_t top_count = 0;
  std::vector<std::uint16_t> query_ids;
  std::vector<std::uint16_t> variable_ids;
  bool uses_randomness = false;
  std::uint32_t serial = 0;
  std::uint32_t node_count = 0;
  bool single_expression = false;
};

class MolangProgram {
 public:
  // The packed layout: this header, then the tables. Public only for the constant block.
  struct Block {
    mutable std::atomic<std::size_t> references;
    bool immortal;  // a constant block that is never counted or freed
    bool uses_randomness;
    bool single_expression;
    std::uint32_t serial;
    std::uint32_t node_count;
    std::uint32_t node_total;
    std::uint32_t statement_total;
    std::uint32_t link_total;
    std::uint32_t query_total;
    std::uint32_t variable_total;
    std::uint32_t top_first;
    std::uint32_t top_count;
    const MolangExpr* nodes;
    const MolangStatement* statements;
    const MolangIndex* links;
    const std::uint16_t* query_ids;
    const std::uint16_t* variable_ids;
    // The flat form (see molang/flat_program.hpp); null when runs walk the tree.
    const MolangFlatOp* flat_ops = nullptr;
    std::uint32_t flat_step_bound = 0;
    // The direct form (see molang/direct_code.hpp): its root, null when there is none, and the
    // steps of a run.
    const MolangDirectNode* direct_root = nullptr;
    std::uint32_t direct_steps = 0;
    // Whether the program is a lone constant (see constant_value()), and its value.
    bool constant = false;
    double constant_value = 0.0;
    // The arena chunk the block was cut from, null for a block allocated alone (see
    // molang/block_arena.hpp); the block holds one reference to its chunk.
    MolangBlockChunk* chunk = nullptr;
    // The block whose tables and forms this one points into, holding one reference to it; null
    // when they follow this header.
    const Block* shared_tables = nullptr;
  };

  // The program of the empty source: one Expr statement holding Const 0, single expression,
  // serial 0. Needs no allocation.
  MolangProgram() noexcept;
  MolangProgram(const MolangProgram& other) noexcept;
  MolangProgram(MolangProgram&& other) noexcept;
  MolangProgram& operator=(const MolangProgram& other) noexcept;
  MolangProgram& operator=(MolangProgram&& other) noexcept;
  ~MolangProgram();

  // Packs the tables into one block. Throws a Fault when an index is out of range, a child does
  // not come after its parent, or the program has no statement.
  static MolangProgram pack(const MolangProgramParts& parts);

  // One Expr statement holding Const `value`: no ids, no randomness, serial 0, single expression,
  // and `node_count` as its node count (0 marks a constant a reader took from a JSON number rather
  // than compiled text). The constants 0 and 1, the defaults of most optional values, share one
  // block each, so that a list of many records with defaults holds no copy of them.
  static MolangProgram constant(double value, std::uint32_t node_count = 1);

  // This program with `value` in its Const node `node` and the serial `serial`: what compiling
  // the same text with that number written there gives, for long lists of texts that differ only
  // in one number. The copy is a header and nodes of its own over this program's other tables,
  // which it keeps alive: without the flat and direct forms, its runs take the tree walk, which
  // ends exactly as those forms would. Throws a Fault
  // when `node` is not a Const node or the program is a lone constant, whose value is read
  // without a run.
  MolangProgram bind_constant(MolangIndex node, double value, std::uint32_t serial) const;

  // This program as a compile of the same text would give it with the serial `serial`, for
  // long lists of one text: a header of its own over this program's tables and forms, which it
  // keeps alive, so that the copy costs a header rather than a block.
  MolangProgram with_serial(std::uint32_t serial) const;

  // The program's own statements, as indexes for statement().
  std::span<const MolangIndex> statements() const {
    return {block_->links + block_->top_first, block_->top_count};
  }
  const MolangStatement& statement(MolangIndex index) const { return block_->statements[index]; }
  std::span<const MolangIndex> body(const MolangStatement& statement) const {
    return {block_->links + statement.body_first, statement.body_count};
  }
  const MolangExpr& node(MolangIndex index) const { return block_->nodes[index]; }
  std::span<const MolangIndex> arguments(const MolangExpr& call) const {
    return {block_->links + call.first, call.argument_count()};
  }

  // The operations of the flat form, null when there is none, and the most steps a run of it
  // takes.
  const MolangFlatOp* flat_ops() const { return block_->flat_ops; }
  std::uint32_t flat_step_bound() const { return block_->flat_step_bound; }
  // The root of the direct form, null when there is none, and the steps every run of it takes.
  const MolangDirectNode* direct_root() const { return block_->direct_root; }
  std::uint32_t direct_steps() const { return block_->direct_steps; }
  // The value of a program that is one expression statement holding a Const, which every run
  // gives at once, without a step, even a run that has aborted; absent for any other program.
  // Known when the program is packed, so callers skip the evaluator's set-up for it.
  std::optional<double> constant_value() const {
    if (!block_->constant) return std::nullopt;
    return block_->constant_value;
  }

  // The whole tables, in layout order (parents before their children).
  std::span<const MolangExpr> node_table() const { return {block_->nodes, block_->node_total}; }
  std::span<const MolangStatement> statement_table() const {
    return {block_->statements, block_->statement_total};
  }
  std::span<const MolangIndex> link_table() const { return {block_->links, block_->link_total}; }

  // Ids of the queries (Query, QueryCall) and variables (Var) read anywhere in the program,
  // ascending, without duplicates. An assigned variable that is never read is not listed.
  std::span<const std::uint16_t> query_ids() const {
    return {block_->query_ids, block_->query_total};
  }
  std::span<const std::uint16_t> variable_ids() const {
    return {block_->variable_ids, block_->variable_total};
  }
  // A random math function occurs somewhere, reachable or not.
  bool uses_randomness() const { return block_->uses_randomness; }
  // The program count of the names when this program was compiled.
  std::uint32_t serial() const { return block_->serial; }
  // The compiler's node counter at the end of the parse.
  std::uint32_t node_count() const { return block_->node_count; }
  // The source was one expression statement without a ";" after it, or had no statement.
  bool single_expression() const { return block_->single_expression; }

 private:
  explicit MolangProgram(const Block* block) noexcept : block_(block) {}
  void retain() const noexcept;
  void release() const noexcept { release_block(block_); }
  static void release_block(const Block* block) noexcept;

  const Block* block_;
};

// The one node in which `a` and `b` differ, when it is a Const node of both and they differ in
// nothing else (tables, the names they read, randomness, node counts; serials aside): where the
// number lies that tells two compiles of otherwise equal texts apart.
std::optional<MolangIndex> differing_constant(const MolangProgram& a, const MolangProgram& b);

}  // namespace brisklume
