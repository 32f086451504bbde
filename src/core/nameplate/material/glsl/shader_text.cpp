#include "nameplate/material/glsl/shader_text.hpp"

#include "util/fault.hpp"

namespace brisklume {

void append_filled(std::string& out, std::string_view pattern,
                   std::initializer_list<std::string_view> args) {
  std::size_t next = 0;
  std::size_t i = 0;
  while (i < pattern.size()) {
    // Whole runs without a brace at once: the fixed texts are long and have few places.
    const std::size_t brace = pattern.find('{', i);
    if (brace == std::string_view::npos) {
      out.append(pattern.substr(i));
      return;
    }
    out.append(pattern.substr(i, brace - i));
    i = brace;
    std::size_t number = next;
    std::size_t width = 0;
    if (i + 1 < pattern.size() && pattern[i + 1] == '}') {
      ++next;
      width = 2;
    } else if (i + 2 < pattern.size() && pattern[i + 1] >= '0' && pattern[i + 1] <= '9' &&
               pattern[i + 2] == '}') {
      number = static_cast<std::size_t>(pattern[i + 1] - '0');
      width = 3;
    }
    if (width == 0) {
      out += '{';
      ++i;
      continue;
    }
    check(number < args.size(), "shader text pattern wants more arguments");
    out.append(*(args.begin() + number));
    i += width;
  }
}

std::string filled(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  append_filled(out, pattern, args);
  return out;
}

std::string decimal(std::int64_t value) {
  return std::to_string(value);
}

}  // namespace brisklume
