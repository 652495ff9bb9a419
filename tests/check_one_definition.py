#!/usr/bin/env python3
"""Checks that no two places of the libraries define one class or one free function.

Every library under src/ and platform/ ends up in one shared library, so two definitions of
one class (or of one inline free function with one signature) in two files break the
one-definition rule: the linker keeps one copy of every inline member, constructor and
virtual table and hands it to the users of both, and which one it keeps depends on the
optimisation level. Reading the sources finds them at any level, including the ones where
every member was inlined and no symbol shows in the archives.

Counted are the class, struct and union definitions at namespace scope outside anonymous
namespaces (named by their namespaces, specialisations left out) and the free function
definitions there that are not static (named by their namespaces and parameter types). A
template, inline function or class that one header defines is one place, however many
objects hold its instances; so are alternatives that one file chooses between with the
preprocessor.

    check_one_definition.py [ROOT]   checks the tree at ROOT (default: the checkout of this file)
    check_one_definition.py --self-test

Exits 0 when every name has one defining file, 1 with one line per name otherwise.
"""
import os
import re
import sys
import tempfile

from check_includes import resolve

SOURCE_SUFFIXES = (".h", ".cpp", ".inc")
TOPS = ("src", "platform")

TOKEN = re.compile(r"""
    (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^(\s]*)\((?:.|\n)*?\)(?P=delim)")
  | (?P<string>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
  | (?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])*')
  | (?P<comment>//[^\n]*|/\*(?:.|\n)*?\*/)
  | (?P<directive>^[ \t]*\#(?:\\\n|[^\n])*)
  | (?P<name>[A-Za-z_]\w*)
  | (?P<number>\.?\d(?:[\w.']|[eEpP][+-])*)
  | (?P<punct>::|->|\.\.\.|.)
""", re.VERBOSE | re.MULTILINE)

CLASS_KEYS = {"class", "struct", "union"}
# Words that may stand before a definition's own name without being part of what it names.
SPECIFIERS = {"inline", "constexpr", "consteval", "extern", "static", "virtual", "explicit",
              "friend", "typedef", "thread_local", "export", "noexcept"}
BUILTIN_TYPES = {"void", "bool", "char", "char8_t", "char16_t", "char32_t", "wchar_t", "short",
                 "int", "long", "signed", "unsigned", "float", "double", "auto"}
QUALIFIERS = {"const", "volatile"}


def tokens(text):
    """(kind, text, line) of every token that matters; strings stand as one token."""
    line = 1
    counted = 0
    for match in TOKEN.finditer(text):
        kind = match.lastgroup
        value = match.group(kind if kind != "delim" else "raw")
        line += text.count("\n", counted, match.start())
        counted = match.start()
        if kind == "comment" or value.isspace():
            continue
        if kind in ("raw", "delim", "char"):
            kind = "string"
        yield kind, value, line


def skip_angles(head, i):
    """The index after the '>' that closes the '<' at head[i]."""
    depth = 0
    while i < len(head):
        t = head[i][1]
        if t == "<":
            depth += 1
        elif t == ">":
            depth -= 1
            if depth == 0:
                return i + 1
        elif t in ("(", "["):
            i = skip_group(head, i)
            continue
        i += 1
    return i


def skip_group(head, i):
    """The index after the bracket that closes the one at head[i]."""
    close = {"(": ")", "[": "]", "<": ">"}[head[i][1]]
    opening = head[i][1]
    depth = 0
    while i < len(head):
        t = head[i][1]
        if t == opening:
            depth += 1
        elif t == close:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


def strip_prefix(head):
    """Leaves off template headers from the front (heads come without attributes); also says
    whether the head was a template."""
    i = 0
    template = False
    while i + 1 < len(head) and head[i][1] == "template" and head[i + 1][1] == "<":
        template = True
        i = skip_angles(head, i + 1)
    return head[i:], template


def class_name(head):
    """The name a class head defines, or None when the head is something else."""
    head, _ = strip_prefix(head)
    while head and head[0][1] in ("typedef", "export"):
        head = head[1:]
    if not head or head[0][1] not in CLASS_KEYS:
        return None
    i = 1
    parts = []
    while i < len(head) and head[i][0] == "name" and head[i][1] not in ("final",):
        parts.append(head[i][1])
        i += 1
        if i < len(head) and head[i][1] == "::":
            i += 1
        else:
            break
    if not parts:
        return None  # an anonymous class: it takes the name of what it declares, if any
    if i < len(head) and head[i][1] == "<":
        return None  # a specialisation: its template is defined where the template is
    if i < len(head) and head[i][1] == "final":
        i += 1
    if i == len(head) or head[i][1] == ":":
        return "::".join(parts)
    return None


def split_parameters(head, open_index):
    """The parameters between the '(' at open_index and its ')', each a list of token texts,
    with default arguments left off."""
    close = skip_group(head, open_index) - 1
    parameters = [[]]
    depth = 0
    default = False
    for kind, text, _ in head[open_index + 1:close]:
        if text in ("(", "[", "{", "<"):
            depth += 1
        elif text in (")", "]", "}", ">"):
            depth -= 1
        if depth == 0 and text == ",":
            parameters.append([])
            default = False
            continue
        if depth == 0 and text == "=":
            default = True
        if not default:
            parameters[-1].append((kind, text))
    return close, parameters


def parameter_type(parameter):
    """A parameter's type as text: its name (the last word, when something names a type
    before it) is left off."""
    while parameter and parameter[-1][1] == "]":
        parameter = parameter[:parameter.index(("punct", "["))] if ("punct", "[") in parameter else []
    if len(parameter) >= 2 and parameter[-1][0] == "name" and parameter[-1][1] not in BUILTIN_TYPES \
            and parameter[-1][1] not in QUALIFIERS:
        before = [t for k, t in parameter[:-1] if t not in QUALIFIERS]
        if before and before[-1] not in ("::", "struct", "class", "enum", "typename"):
            parameter = parameter[:-1]
    return " ".join(t for _, t in parameter).replace(" :: ", "::")


def function_signature(head):
    """(name, parameter types) of the free function a head defines, or None."""
    head, template = strip_prefix(head)
    names = [t for k, t, _ in head if k == "name"]
    if not head or head[0][1] in CLASS_KEYS | {"enum", "namespace", "using", "typedef"} or "static" in names:
        return None
    if "operator" in names:
        return None  # operators of the library's classes are checked with their classes
    for i, (kind, text, _) in enumerate(head):
        if text == "(":
            if i == 0 or head[i - 1][0] != "name" or head[i - 1][1] in SPECIFIERS | {"decltype"}:
                return None
            if i >= 2 and head[i - 2][1] == "::":
                return None  # a member, or a namespace's function defined from outside it
            if head[i - 1][1] in ("if", "while", "for", "switch", "return", "sizeof"):
                return None
            close, parameters = split_parameters(head, i)
            rest = [t for _, t, _ in head[close + 1:]]
            if "=" in rest:
                return None  # a variable with an initialiser, not a function body
            types = [parameter_type(p) for p in parameters if p]
            if types == ["void"]:
                types = []
            return head[i - 1][1], tuple(types), template
        if text in ("=", "{", "["):
            return None
    return None


DIRECTIVE = re.compile(r"^\s*#\s*(\w+)\s*(.*?)\s*$", re.DOTALL)
INCLUDE = re.compile(r'^"([^"]+)"')


def condition_of(keyword, rest):
    """(condition, holds) that a #if, #ifdef or #ifndef tests."""
    rest = re.sub(r"\s+", "", rest.replace("\\\n", ""))
    rest = re.sub(r"defined([A-Za-z_]\w*)", r"defined(\1)", rest)
    if keyword == "ifdef":
        return f"defined({rest})", True
    if keyword == "ifndef":
        return f"defined({rest})", False
    holds = True
    while rest.startswith("!") and not rest.startswith("!="):
        rest, holds = rest[1:], not holds
    return rest, holds


def strip_attributes(head):
    """The head without attributes, alignas and __attribute__ groups anywhere in it."""
    out = []
    i = 0
    while i < len(head):
        t = head[i][1]
        if t == "[" and i + 1 < len(head) and head[i + 1][1] == "[":
            i = skip_group(head, i)
        elif t in ("alignas", "__attribute__", "__declspec") and i + 1 < len(head) and head[i + 1][1] == "(":
            i = skip_group(head, i + 1)
        else:
            out.append(head[i])
            i += 1
    return out


class Parser:
    """Walks files as the compiler would see them: a header that a file includes inside a
    namespace is read there, with that namespace around what it defines."""

    def __init__(self, root):
        self.root = root
        self.found = []  # (what, qualified name, path, line, conditions, origin)
        self.nested = set()  # headers some file includes inside a scope

    def read(self, path):
        with open(os.path.join(self.root, path), encoding="utf-8", errors="replace") as f:
            return f.read()

    def parse(self, path, origin, scopes=None, conditions=(), seen=None):
        scopes = list(scopes or [])  # ("namespace", name | None), ("join", n), ("class", name), ("block", None)
        outer = len(scopes)
        seen = seen if seen is not None else set()
        seen.add(path)
        groups = []  # per open #if: [tested conditions, conditions of the current branch]
        head = []

        def current():
            return tuple(conditions) + tuple(c for group in groups for c in group[1])

        for kind, value, line in tokens(self.read(path)):
            if kind == "directive":
                match = DIRECTIVE.match(value)
                if not match:
                    continue
                keyword, rest = match.groups()
                if keyword in ("if", "ifdef", "ifndef"):
                    condition = condition_of(keyword, rest)
                    groups.append([[condition[0]], [condition]])
                elif keyword == "elif" and groups:
                    condition = condition_of("if", rest)
                    groups[-1][1] = [(c, False) for c in groups[-1][0]] + [condition]
                    groups[-1][0].append(condition[0])
                elif keyword == "else" and groups:
                    groups[-1][1] = [(c, False) for c in groups[-1][0]]
                elif keyword == "endif" and groups:
                    groups.pop()
                elif keyword == "include" and scopes:
                    target = INCLUDE.match(rest)
                    target = target and resolve(self.root, path, target.group(1))
                    if target and target not in seen:
                        self.nested.add(target)
                        self.parse(target, origin, scopes, current(), seen)
                continue
            if value == "{":
                head = strip_attributes(head)
                if head and head[0][1] == "namespace" or head[:2] and head[0][1] == "inline" and head[1][1] == "namespace":
                    names = [t for k, t, _ in head if k == "name" and t not in ("namespace", "inline")]
                    if names:
                        for name in names:
                            scopes.append(("namespace", name))
                        scopes.append(("join", len(names)))
                    else:
                        scopes.append(("namespace", None))
                elif head and head[0][1] == "extern" and len(head) == 2 and head[1][0] == "string":
                    scopes.append(("join", 0))
                else:
                    at_namespace_scope = all(s[0] in ("namespace", "join") for s in scopes)
                    linked = all(s[1] is not None for s in scopes if s[0] == "namespace")
                    prefix = "::".join(s[1] for s in scopes if s[0] == "namespace" and s[1])
                    name = class_name(head)
                    if name is not None:
                        if at_namespace_scope and linked:
                            qualified = f"{prefix}::{name}" if prefix else name
                            self.found.append(("class", qualified, path, head[0][2], current(), origin))
                        scopes.append(("class", name))
                    else:
                        signature = function_signature(head) if at_namespace_scope and linked and head else None
                        if signature:
                            name, types, _ = signature
                            qualified = f"{prefix}::{name}" if prefix else name
                            self.found.append(("function", f"{qualified}({', '.join(types)})", path,
                                               head[0][2], current(), origin))
                        scopes.append(("block", None))
                head = []
            elif value == "}":
                if len(scopes) > outer:
                    scope = scopes.pop()
                    if scope[0] == "join":
                        for _ in range(scope[1]):
                            scopes.pop()
                head = []
            elif value == ";":
                head = []
            elif value == ":" and head and head[-1][1] in ("public", "private", "protected"):
                head = []
            else:
                head.append((kind, value, line))


def exclusive(a, b):
    """Whether no build can see both sets of conditions."""
    holds = dict(a)
    return any(c in holds and holds[c] != h for c, h in b) or \
        any(c == "0" and h for c, h in tuple(a) + tuple(b))


def check(root):
    parser = Parser(root)
    for top in TOPS:
        for directory, _, files in os.walk(os.path.join(root, top)):
            for file_name in sorted(files):
                if file_name.endswith(SOURCE_SUFFIXES):
                    path = os.path.relpath(os.path.join(directory, file_name), root).replace(os.sep, "/")
                    parser.parse(path, path)
    places = {}
    for what, name, path, line, conditions, origin in parser.found:
        if origin in parser.nested:
            continue  # read where it is included, not on its own
        places.setdefault((what, name), []).append((path, line, conditions))
    errors = []
    for (what, name), found in sorted(places.items()):
        clashing = {}
        for i, (path, line, conditions) in enumerate(found):
            for other_path, other_line, other_conditions in found[i + 1:]:
                if other_path != path and not exclusive(conditions, other_conditions):
                    clashing.setdefault(path, line)
                    clashing.setdefault(other_path, other_line)
        if clashing:
            where = ", ".join(f"{path}:{line}" for path, line in sorted(clashing.items()))
            errors.append(f"{what} {name} is defined in {len(clashing)} files: {where}")
    return errors


def self_test():
    """Two files defining one class or one inline function must be reported; what one header
    defines (also inside the namespaces of its includers), specialisations, anonymous
    namespaces, other namespaces, overloads and preprocessor alternatives must not."""
    files = {
        "src/a/one.h": """
#pragma once
template <class T> struct Holder { T value; };
template <> struct Holder<int> { int value; };
struct Twice : public Holder<float> { Twice() { x = 1; } int x = 0; };
inline int Helper(const char* text, int n = 3) { return n; }
namespace ya { class Local { public: struct Inner {}; void F() {} }; }
constexpr int Square(int v) { return v * v; }
extern "C" { struct CRecord { int a; }; }
""",
        "src/b/two.h": """
#pragma once
#include "a/one.h"
template <> struct Holder<double> { double value; };
// struct Twice { } in a comment, and in a string:
inline const char* kText = "struct Twice {";
struct alignas(16) Twice final { float y; };
namespace yb { class Local { int z; }; }
inline int Helper(const char* other, double n) { return int(n); }
static int Square(int v) { return v; }
namespace { struct CRecord { long b; }; }
""",
        "src/b/two.cpp": """
#include "b/two.h"
namespace yb::inner { inline int Helper(const char* t, int n) { return n; } }
namespace ya {
void Local::F2() {}
class Local::Inner2 {};
}
int Helper(const char* t, int) { struct Twice { int q; }; return 0; }
""",
        "platform/p/p.h": R"""
#pragma once
#if defined(_WIN32)
struct Chosen { int w; };
#else
struct Chosen { long w; };
#endif
const char* kRaw = R"x(struct Raw { };)x";
""",
        "src/k/lanes.h": "#pragma once\ninline int Lane(int v) { return v; }\n",
        "src/k/a.cpp": 'namespace ka {\n#include "k/lanes.h"\n}\n',
        "src/k/b.cpp": 'namespace kb {\n#include "k/lanes.h"\n}\n',
        "src/k/c.cpp": 'namespace ka {\n#include "k/lanes.h"\n}\n',
        "src/k/d.cpp": "namespace ka { inline int Lane(int x) { return x; } }\n",
        "src/c/r.h": "#if defined(CHECKS)\nvoid Report(const char* w);\n#else\n"
                     "inline void Report(const char*) {}\n#endif\n",
        "src/c/r.cpp": '#include "c/r.h"\n#ifdef CHECKS\nvoid Report(const char* what) {}\n#endif\n',
    }
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            with open(os.path.join(root, name), "w", encoding="utf-8") as f:
                f.write(text)
        errors = check(root)
        expected = [
            "class Twice is defined in 2 files: src/a/one.h:5, src/b/two.h:7",
            "function Helper(const char *, int) is defined in 2 files: src/a/one.h:6, src/b/two.cpp:8",
            "function ka::Lane(int) is defined in 2 files: src/k/d.cpp:1, src/k/lanes.h:2",
        ]
        assert errors == expected, errors
    print("self-test passed")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    errors = check(root)
    for error in errors:
        print(error)
    if errors:
        print(f"{len(errors)} name(s) have more than one definition in the libraries")
        return 1
    print("every class and free function of the libraries has one definition")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
