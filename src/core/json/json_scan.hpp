#pragma once
// A byte-by-byte tracker that tells the bytes of a JSON text that stand outside strings from
// those inside them, without validating anything: a quote opens or closes a string and a
// backslash inside a string hides the next byte. Used by the cheap prescans before a parse.
namespace brisklume {

class JsonStringTracker {
 public:
  // True when `c` stands outside every string; quotes and string contents give false.
  bool outside(char c) {
    if (in_string_) {
      if (escaped_) {
        escaped_ = false;
      } else if (c == '"') {
        in_string_ = false;
      } else if (c == '\\') {
        escaped_ = true;
      }
      return false;
    }
    if (c == '"') {
      in_string_ = true;
      return false;
    }
    return true;
  }

 private:
  bool in_string_ = false;
  bool escaped_ = false;
};

}  // namespace brisklume
