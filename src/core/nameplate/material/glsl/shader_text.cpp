#include "nameplate/material/glsl/shader_text.hpp"

#include "util/fault.hpp"

namespace brisklume {

void append_filled(std::string& out, std::string_view pattern,
                   std::initializer_list<std::string_view> args) {
  // One pass that copies the text between places a run at a time: most patterns are short, and
  // the long ones (prelude functions) hold many braces that are not places.
  const char* const text = pattern.data();
  const std::size_t size = pattern.size();
  std::size_t next = 0;
  std::size_t run = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (text[i] != '{') continue;
    std::size_t number = next;
    std::size_t width = 0;
    if (i + 1 < size && text[i + 1] == '}') {
      ++next;
      width = 2;
    } else if (i + 2 < size && text[i + 1] >= '0' && text[i + 1] <= '9' && text[i + 2] == '}') {
      number = static_cast<std::size_t>(text[i + 1] - '0');
      width = 3;
    }
    if (width == 0) continue;  // a brace of the text itself
    check(number < args.size(), "shader text pattern wants more arguments");
    out.append(text + run, i - run);
    out.append(*(args.begin() + number));
    i += width - 1;
    run = i + 1;
  }
  out.append(text + run, size - run);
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
