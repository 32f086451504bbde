#pragma once
// How a host passes loose controller files: one text of file names separated by '\n', the files'
// bytes back to back, and one size per file; and the wanted controller names, one a line. These
// cut them into the files and names that load_animations (load_animations.hpp) takes.
//
//   ControllerFilesResult files = split_controller_files(names_text, data, sizes);
//   std::vector<std::string> wanted = split_wanted_controllers(wanted_text);
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "controller/controller_reader.hpp"

namespace brisklume {

// The files, borrowing the names text and the data; or the text of the mismatch.
using ControllerFilesResult = std::variant<std::vector<ControllerText>, std::string>;

// Every piece of the names text between '\n's names one file, empty pieces included (a final
// '\n' leaves an empty last name) and '\r' kept. Fails with "{} controller file names for {}
// files" when the pieces and sizes differ in number, then with "controller files hold {} bytes,
// their sizes add up to {}" when the sizes do not cover the data exactly. Without sizes there
// are no files and the names text is not looked at.
ControllerFilesResult split_controller_files(std::string_view names_text, std::string_view data,
                                             std::span<const std::uint32_t> sizes);

// The two checks of split_controller_files on their own, for a host that checks its arguments
// one by one: "{pieces} controller file names for {count} files" when the names text does not
// name `count` files, "controller files hold {} bytes, their sizes add up to {}" when the sizes
// do not cover the data exactly; none when they agree.
std::optional<std::string> controller_names_mismatch(std::string_view names_text,
                                                     std::size_t count);
std::optional<std::string> controller_sizes_mismatch(std::uint64_t data_length,
                                                     std::span<const std::uint32_t> sizes);

// The non-empty pieces between '\n's, in order.
std::vector<std::string> split_wanted_controllers(std::string_view wanted_text);

}  // namespace brisklume
