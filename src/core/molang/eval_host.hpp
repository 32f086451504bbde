#pragma once
// What the embedding subsystem answers the Molang evaluator about queries. The defaults answer
// nothing; a host overrides what it knows.
//
//   class WearerHost final : public MolangHost {
//     std::optional<double> query_call(std::uint16_t query,
//                                      std::span<const MolangArg> arguments) const override;
//   };
#include <cstdint>
#include <optional>
#include <span>

namespace brisklume {

// One argument of a query call: a string literal (is_name 1, its string id) or a number.
struct MolangArg {
  std::uint16_t is_name = 0;
  std::uint16_t name_id = 0;
  double value = 0.0;
};

// `arguments` holds the call's arguments in source order.
class MolangHost {
 public:
  // The value of query `query` called with arguments.
  virtual std::optional<double> query_call(std::uint16_t query,
                                           std::span<const MolangArg> arguments) const;
  // The string id of a query that is an operand of a string comparison.
  virtual std::optional<std::uint16_t> query_text(std::uint16_t query,
                                                  std::span<const MolangArg> arguments) const;

 protected:
  constexpr MolangHost() = default;
  MolangHost(const MolangHost&) = default;
  MolangHost& operator=(const MolangHost&) = default;
  ~MolangHost() = default;
};

// The host that answers nothing; the host of most evaluation sites.
class EmptyMolangHost final : public MolangHost {
 public:
  constexpr EmptyMolangHost() = default;
};
inline constexpr EmptyMolangHost kEmptyMolangHost{};

}  // namespace brisklume
