/*
 * Builds the whole fault line in one string and writes it with a single call, from the catch
 * branches of guarded.
 */
#include "guard.hpp"

#include <cstdio>
#include <string>

namespace brisklume::ffi {

void report_fault(const char* operation_text, const char* description) noexcept {
  // One line, whatever the description holds.
  std::string line = "brisklume: internal fault (";
  line += operation_text;
  line += "): ";
  // A description of two lines, "a" and "b", prints as "a b".
  for (const char* c = description; *c != '\0'; ++c) line += (*c == '\n' || *c == '\r') ? ' ' : *c;
  line += '\n';
  std::fputs(line.c_str(), stderr);
}

}  // namespace brisklume::ffi
