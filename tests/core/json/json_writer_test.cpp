/*
 * Pins the exact text that the JSON writers append to a caller's string; whole outputs are
 * compared, so a misplaced comma, escape or space shows up. The first tests put a bare JsonWriter
 * on a string and add the braces by hand, while later ones use the scope functions, which write
 * the brackets themselves and hand a writer to a callback. Writers and direct appends share one
 * string, so the order of calls is the order of the output. The last test covers the rule that an
 * outer writer stays idle while an inner scope is open.
 */
#include "json/json_writer.hpp"

#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "util/fault.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

TEST(JsonWriter, WritesMembersWithoutWhitespace) {
  std::string out = "{";
  JsonWriter writer(out);
  writer.write_int_member("a", 1);
  writer.write_bool_member("b", true);
  writer.write_null_member("c");
  out += "}";
  EXPECT_EQ(out, R"({"a":1,"b":true,"c":null})");
}

TEST(JsonWriter, WritesEveryMemberKind) {
  std::string out = "{";
  JsonWriter writer(out);
  writer.write_int_member("n", -42);
  // The smallest int64 has no positive counterpart, so code that negates a number before writing
  // its digits would overflow here.
  writer.write_int_member("big", std::numeric_limits<std::int64_t>::min());
  writer.write_opt_string_member("s", "x");
  writer.write_opt_string_member("none", std::nullopt);
  // key() writes the name alone and the value is appended to the string directly; the next key
  // must still get its comma after that.
  writer.key("list");
  write_string_array(out, {"x", "y"});
  writer.key("empty");
  write_owned_string_array(out, {});
  out += "}";
  EXPECT_EQ(
      out,
      R"({"n":-42,"big":-9223372036854775808,"s":"x","none":null,"list":["x","y"],"empty":[]})");
}

TEST(JsonWriter, WritesFloatsInTheirShortestPlainForm) {
  const double inf = std::numeric_limits<double>::infinity();
  std::string out;
  JsonWriter writer(out);
  // JSON has no NaN or infinity, so these become null. The sum 0.1 + 0.2 is a double just above
  // 0.3 and needs 17 digits to read back as the same value.
  for (double value :
       {2.5, 100.0, -0.0, std::numeric_limits<double>::quiet_NaN(), inf, -inf, 0.1 + 0.2}) {
    writer.write_float_member("v", value);
  }
  EXPECT_EQ(out, R"("v":2.5,"v":100,"v":-0,"v":null,"v":null,"v":null,"v":0.30000000000000004)");
  out.clear();
  JsonWriter large(out);
  large.write_float_member("v", 1e300);
  // No exponent is used even here: 1e300 comes out as 301 digits, more than a short fixed number
  // buffer would hold.
  EXPECT_EQ(out, "\"v\":1" + std::string(300, '0'));
}

TEST(JsonWriter, EscapesExactlyTheSpecialCharacters) {
  // Tab, newline and carriage return have short escapes, while backspace and form feed take the
  // four-digit hex form. The NUL case gives its length because a string made from the bare literal
  // would end at the zero byte and be empty.
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {"a\"b", R"("a\"b")"},
      {"a\\b", R"("a\\b")"},
      {"\t\n\r", R"("\t\n\r")"},
      {"\x1f", R"("\u001f")"},
      {"\x01", R"("\u0001")"},
      {"\b\f", R"("\u0008\u000c")"},
      {std::string("\0", 1), R"("\u0000")"},
      {"\x7f/", "\"\x7f/\""},
      {"\xC3\xA9\xE6\x97\xA5", "\"\xC3\xA9\xE6\x97\xA5\""},
  };
  for (const auto& c : cases) {
    std::string out;
    write_json_string(out, c.text);
    EXPECT_EQ(out, c.json);
    std::string member;
    JsonWriter writer(member);
    // Member names must go through the same escaping as values.
    writer.write_bool_member(c.text, false);
    EXPECT_EQ(member, c.json + ":false");
  }
}

TEST(JsonWriter, WritesSignalMembersByOwnerQueryName) {
  // Index 22 still has a name and 23 has none, so the two pin the boundary; 255 is the largest
  // value the type can hold.
  const struct {
    std::uint8_t index;
    const char* json;
  } cases[] = {
      {0, R"("signal":"is_sneaking","signal_index":0)"},
      {22, R"("signal":"dimension","signal_index":22)"},
      {23, R"("signal":null,"signal_index":23)"},
      {255, R"("signal":null,"signal_index":255)"},
  };
  for (const auto& c : cases) {
    std::string out;
    JsonWriter writer(out);
    writer.write_signal_members(c.index);
    EXPECT_EQ(out, c.json);
  }
}

TEST(JsonWriter, ScopesPlaceCommasAndCloseWhatTheyOpen) {
  const struct {
    const char* what;
    std::function<void(std::string&)> write;
    std::string json;
  } cases[] = {
      {"empty object", [](std::string& out) { write_json_object(out, [](JsonWriter&) {}); }, "{}"},
      {"empty array", [](std::string& out) { write_json_array(out, [](JsonArrayWriter&) {}); },
       "[]"},
      {"every element kind",
       [](std::string& out) {
         write_json_array(out, [](JsonArrayWriter& array) {
           array.write_int(-7);
           array.write_float(2.5);
           array.write_float(std::numeric_limits<double>::infinity());
           array.write_bool(true);
           array.write_null();
           array.write_string("a\"b");
           array.write_object([](JsonWriter& object) { object.write_int_member("k", 1); });
           // The callback adds one array, which adds an empty one, giving [[]]; the comma before
           // the next element shows that the outer array carries on correctly after a nested scope
           // closes.
           array.write_array([](JsonArrayWriter& inner) { inner.write_array([](auto&) {}); });
           array.write_object([](JsonWriter&) {});
         });
       },
       R"([-7,2.5,null,true,null,"a\"b",{"k":1},[[]],{}])"},
      {"nested members",
       [](std::string& out) {
         write_json_object(out, [](JsonWriter& report) {
           report.write_object_member("a", [](JsonWriter&) {});
           report.write_array_member("b", [](JsonArrayWriter& b) { b.write_string("x"); });
           report.write_object_member("c", [](JsonWriter& c) {
             c.write_object_member("d", [](JsonWriter& d) { d.write_null_member("e"); });
             c.write_bool_member("f", false);
           });
           report.write_int_member("g", 0);
         });
       },
       R"({"a":{},"b":["x"],"c":{"d":{"e":null},"f":false},"g":0})"},
      {"a value after a caller's own brace and key",
       [](std::string& out) {
         // The caller owns the outer braces here. No comma may come between key() and its value,
         // and one must come before the member after it.
         out += '{';
         JsonWriter report(out);
         report.write_int_member("n", 1);
         report.key("list");
         report.write_array_value([](JsonArrayWriter& list) { list.write_int(2); });
         report.write_object_member("o", [](JsonWriter&) {});
         out += '}';
       },
       R"({"n":1,"list":[2],"o":{}})"},
  };
  for (const auto& c : cases) {
    std::string out;
    c.write(out);
    EXPECT_EQ(out, c.json) << c.what;
  }
}

TEST(JsonWriter, PrettyLayoutChangesOnlyTheWhitespace) {
  const auto fill = [](JsonWriter& doc) {
    doc.write_string_member("a\"b", "x\ny");
    doc.write_array_member("list", [](JsonArrayWriter& list) {
      list.write_int(1);
      list.write_object([](JsonWriter& object) { object.write_float_member("f", 0.3); });
      list.write_array([](JsonArrayWriter&) {});
      list.write_array([](JsonArrayWriter& inner) { inner.write_null(); });
    });
    doc.write_object_member("empty", [](JsonWriter&) {});
    doc.write_bool_member("last", true);
  };
  std::string compact;
  write_json_object(compact, fill);
  EXPECT_EQ(compact, R"({"a\"b":"x\ny","list":[1,{"f":0.3},[],[null]],"empty":{},"last":true})");
  std::string pretty;
  write_pretty_json_object(pretty, fill);
  // Each level indents by two spaces, empty containers stay on one line, and no newline follows
  // the last brace. The newline inside the string value stays an escape, so it does not break the
  // line.
  EXPECT_EQ(pretty,
            "{\n"
            "  \"a\\\"b\": \"x\\ny\",\n"
            "  \"list\": [\n"
            "    1,\n"
            "    {\n"
            "      \"f\": 0.3\n"
            "    },\n"
            "    [],\n"
            "    [\n"
            "      null\n"
            "    ]\n"
            "  ],\n"
            "  \"empty\": {},\n"
            "  \"last\": true\n"
            "}");
  std::string empty;
  write_pretty_json_object(empty, [](JsonWriter&) {});
  EXPECT_EQ(empty, "{}");
}

TEST(JsonWriter, WritingToAnOuterScopeWhileAnInnerOneIsOpenIsAFault) {
  const struct {
    const char* what;
    std::function<void(JsonWriter&)> misuse;
  } cases[] = {
      {"member", [](JsonWriter& outer) { outer.write_int_member("x", 1); }},
      {"key", [](JsonWriter& outer) { outer.key("x"); }},
      {"nested scope",
       [](JsonWriter& outer) { outer.write_object_member("x", [](JsonWriter&) {}); }},
      {"value", [](JsonWriter& outer) { outer.write_array_value([](auto&) {}); }},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_THROW(write_json_object(out,
                                   [&c](JsonWriter& outer) {
                                     // The inner callback ignores its own writer and calls the
                                     // outer one, whose text would otherwise land inside the still
                                     // open inner object.
                                     outer.write_object_member(
                                         "inner", [&](JsonWriter&) { c.misuse(outer); });
                                   }),
                 Fault)
        << c.what;
  }
  std::string out;
  EXPECT_THROW(
      write_json_array(out,
                       [](JsonArrayWriter& outer) {
                         outer.write_array([&outer](JsonArrayWriter&) { outer.write_null(); });
                       }),
      Fault);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
