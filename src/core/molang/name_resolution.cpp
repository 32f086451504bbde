// Name resolution of the Molang parser: what each dotted name stands for, and the warnings (or,
// in the strict profile, the errors) of names it cannot resolve.
#include <string>
#include <string_view>
#include <utility>

#include "molang/function_table.hpp"
#include "molang/parser_state.hpp"

namespace brisklume::molang_parse {

namespace {

// "`<name>` takes <expected> arguments, got <count>".
[[gnu::noinline, gnu::cold]] std::string arity_message(std::string_view name,
                                                       const MathFunctionInfo& info,
                                                       std::size_t count) {
  // A fixed count reads as one number, a range as "2 to 3".
  std::string expected = std::to_string(info.min_arguments);
  if (info.max_arguments != info.min_arguments) {
    expected += " to " + std::to_string(info.max_arguments);
  }
  return name_message("", name, " takes " + expected + " arguments, got " + std::to_string(count));
}

}  // namespace

// Splits at the first dot only, so "v.a.b" is root "v" with the rest "a.b". Roots are compared in
// lower case, which relies on the lexer having lowered the name. A root with nothing after it,
// such as "q", is an unknown name.
MolangIndex MolangParser::resolve_name(std::string_view whole) {
  const std::size_t dot = whole.find('.');
  const std::string_view root = whole.substr(0, dot);
  const std::string_view rest = dot == std::string_view::npos ? "" : whole.substr(dot + 1);
  if (root == "q" || root == "query") {
    return rest.empty() ? unknown_name(whole) : parse_query(whole, rest);
  }
  if (root == "v" || root == "variable") {
    return rest.empty() ? unknown_name(whole)
                        : parse_variable_reference(MolangNameTable::kVariables, whole, rest);
  }
  if (root == "t" || root == "temp") {
    return rest.empty() ? unknown_name(whole)
                        : parse_variable_reference(MolangNameTable::kTemps, whole, rest);
  }
  if (root == "c" || root == "context") {
    return rest.empty() ? unknown_name(whole) : context_reference(whole, rest);
  }
  // No test for an empty rest here: a bare "math" passes an empty function name on to the lookup.
  if (root == "math") return parse_math_call(whole, rest);
  // Only the bare words are constants; "true.x" falls through to the unknown roots.
  if (rest.empty() && root == "true") return add(MolangExpr::make_const(1.0));
  if (rest.empty() && root == "false") return add(MolangExpr::make_const(0.0));
  // Fails in both profiles, unlike the diagnostics below that the lenient profile turns into
  // warnings. Only the root is looked at, so "loop.x" fails too.
  if (root == "loop" || root == "break" || root == "return" || root == "for_each" ||
      root == "continue") {
    fail(MolangErrorKind::kUnsupported, name_message("unsupported ", whole));
  }
  // A dotted name with an unrecognised root is treated as a variable under its full name, root
  // included.
  return rest.empty() ? unknown_name(whole) : unknown_root(whole, whole);
}

MolangIndex MolangParser::parse_query(std::string_view whole, std::string_view query_name) {
  // The filter is asked before the name is interned, so a refused query takes no id in the query
  // table.
  if (!options_.query_filter.allows(query_name)) {
    report_name_diagnostic(MolangWarningKind::kUnknownQuery, whole,
                           name_message("", whole, " is not available here"));
    // The arguments are still parsed to move past them. parse_call_arguments returns the size
    // pending_ had before the call, so the resize drops exactly what it pushed, and the query
    // stands for 0.
    pending_.resize(parse_call_arguments());
    return add_zero();
  }
  const std::uint16_t id = intern(MolangNameTable::kQueries, query_name);
  // pending_ is shared by nested calls. The mark separates this call's arguments from those an
  // enclosing call has already collected.
  const std::size_t mark = parse_call_arguments();
  // A query that collected no arguments is stored as a plain leaf, without an argument run.
  if (pending_.size() == mark) return add(MolangExpr::make_leaf(MolangExprKind::kQuery, id));
  const LinkRun arguments = take_links(mark);
  return add(
      MolangExpr::make_call(MolangExprKind::kQueryCall, 0, id, arguments.first, arguments.count));
}

MolangIndex MolangParser::parse_variable_reference(MolangNameTable table, std::string_view whole,
                                                   std::string_view variable_name) {
  if (variable_name.empty()) return unknown_name(whole);
  // Variables and temps share one limit, and only a new name can exceed it: with a limit of 2 and
  // v.a and t.b known, v.a still passes but v.c fails. The check must come before intern, after
  // which the name would always be found.
  if (options_.strict && !names_.find(table, variable_name) &&
      names_.count(MolangNameTable::kVariables) + names_.count(MolangNameTable::kTemps) >=
          limits_.variables) {
    fail_limit(MolangErrorKind::kTooManyVariables, "more than ", limits_.variables, " variables");
  }
  const std::uint16_t id = intern(table, variable_name);
  const bool is_variable = table == MolangNameTable::kVariables;
  // An assignment is itself an expression, and its value is parsed by recursion, so in "v.a = v.b
  // = 1" the second nests inside the first. The target is interned before the value, so it gets
  // its id ahead of new names on the right.
  if (eat(MolangTokenKind::kAssign)) {
    // Counted before the recursion, so a chain of assignments is counted on the way down, not
    // after its innermost value.
    count_node();
    const MolangIndex value = parse_expression();
    return add(MolangExpr::make_unary(
        is_variable ? MolangExprKind::kAssignVar : MolangExprKind::kAssignTemp, id, value));
  }
  return add(MolangExpr::make_leaf(is_variable ? MolangExprKind::kVar : MolangExprKind::kTemp, id));
}

MolangIndex MolangParser::parse_math_call(std::string_view whole, std::string_view function_name) {
  const std::optional<MathFunction> function = find_math_function(function_name);
  if (!function) return unknown_function(whole);
  const MathFunctionInfo& info = math_function_info(*function);
  const std::size_t mark = parse_call_arguments();
  const std::size_t count = pending_.size() - mark;
  // With a minimum of 2 and a maximum of 3, four arguments are cut to the first three and a single
  // one gets a zero added. The evaluator's node thus has a count the function accepts, though the
  // diagnostic comes first and is an error in the strict profile.
  if (count < info.min_arguments || count > info.max_arguments) {
    report_name_diagnostic(MolangWarningKind::kWrongArgumentCount, whole,
                           arity_message(whole, info, count));
    // Lenient: keep what fits and fill the rest with zeros.
    if (count > info.max_arguments) pending_.resize(mark + info.max_arguments);
    while (pending_.size() - mark < info.min_arguments) pending_.push_back(add_zero());
  }
  const LinkRun arguments = take_links(mark);
  return add(MolangExpr::make_call(MolangExprKind::kMathCall, static_cast<std::uint8_t>(*function),
                                   0, arguments.first, arguments.count));
}

// The arguments are parsed and then dropped, so names inside them are still resolved and can raise
// their own diagnostics after this one. The call as a whole becomes 0.
MolangIndex MolangParser::unknown_function(std::string_view whole) {
  report_name_diagnostic(MolangWarningKind::kUnknownFunction, whole,
                         name_message("unknown function ", whole));
  pending_.resize(parse_call_arguments());
  return add_zero();
}

MolangIndex MolangParser::unknown_name(std::string_view whole) {
  // Looked at first so that "foo(1)" is reported as a function and its arguments are consumed,
  // instead of leaving the parenthesis behind.
  if (at(MolangTokenKind::kLParen)) return unknown_function(whole);
  report_name_diagnostic(MolangWarningKind::kUnknownName, whole,
                         name_message("unknown name ", whole));
  // Lenient: an assignment to the unknown name keeps only its value.
  if (eat(MolangTokenKind::kAssign)) return parse_expression();
  return add_zero();
}

// `whole` is the spelling shown in messages, `variable_name` the one recorded and interned; they
// differ only for the context roots. In the lenient profile the name joins the ordinary variables,
// so "foo.bar" and "v.foo.bar" are the same variable.
MolangIndex MolangParser::unknown_root(std::string_view whole, std::string_view variable_name) {
  if (at(MolangTokenKind::kLParen)) return unknown_function(whole);
  report_name_diagnostic(MolangWarningKind::kUnknownRoot, variable_name,
                         name_message("unknown root in ", whole));
  return parse_variable_reference(MolangNameTable::kVariables, whole, variable_name);
}

// The context roots are unknown roots whose variable name is "context." and the rest, so that
// "c.x" and "context.x" name the same variable.
MolangIndex MolangParser::context_reference(std::string_view whole, std::string_view rest) {
  // This local string only has to live through the unknown_root call, as a recorded warning keeps
  // its own copy of the name.
  std::string variable_name = "context.";
  variable_name += rest;
  return unknown_root(whole, variable_name);
}

// Strict parsing turns the diagnostic into an error carrying the message. Lenient parsing records
// only the kind and name, once per pair, and ignores the message.
void MolangParser::report_name_diagnostic(MolangWarningKind kind, std::string_view name,
                                          std::string message) {
  if (options_.strict) {
    MolangErrorKind error_kind = MolangErrorKind::kUnknownFunction;
    switch (kind) {
      case MolangWarningKind::kUnknownFunction:
        // "math.foo" gets the math error and "foo" the general one. A bare "math" has no dot, so
        // it counts as general.
        error_kind = name.starts_with("math.") ? MolangErrorKind::kUnknownMathFunction
                                               : MolangErrorKind::kUnknownFunction;
        break;
      case MolangWarningKind::kUnknownQuery:
        error_kind = MolangErrorKind::kNotAvailable;
        break;
      case MolangWarningKind::kUnknownName:
        error_kind = MolangErrorKind::kUnknownName;
        break;
      case MolangWarningKind::kUnknownRoot:
        error_kind = MolangErrorKind::kUnknownRoot;
        break;
      case MolangWarningKind::kWrongArgumentCount:
        error_kind = MolangErrorKind::kArgumentCount;
        break;
    }
    fail(error_kind, std::move(message));
  }
  // The kind takes exactly one leading character, so one name can be recorded under several kinds
  // without the keys colliding.
  const auto key = [](MolangWarningKind warning_kind, std::string_view warning_name) {
    std::string text(1, static_cast<char>(warning_kind));
    text += warning_name;
    return text;
  };
  // The set is built at the first lenient diagnostic, so a parse without any never pays for it. It
  // starts from the warnings already in the list; without that step those would be recorded again.
  if (!known_warnings_) {
    known_warnings_.emplace(0, names_.text_hash());
    for (const MolangWarning& warning : warnings_) {
      known_warnings_->insert(key(warning.kind, warning.name));
    }
  }
  // insert reports whether the key was new, so repeats are dropped and warnings_ keeps the order
  // of first appearance.
  if (known_warnings_->insert(key(kind, name)).second) {
    warnings_.push_back(MolangWarning{std::string(name), kind});
  }
}

}  // namespace brisklume::molang_parse
