#pragma once
// The pieces of a "/"-separated name, the one split that every name rule builds on.
#include <string_view>
#include <vector>

namespace brisklume {

// The pieces between the separators, empty ones included, so that a rule can see them: "a//b/"
// gives a, "", b and "". The empty name is one empty piece. The pieces view `name`.
std::vector<std::string_view> split_path_pieces(std::string_view name,
                                                std::string_view separators = "/");

// The part after the last "/", or the whole name when it has none.
std::string_view path_base_name(std::string_view name);

}  // namespace brisklume
