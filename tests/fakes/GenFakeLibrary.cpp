// Writes the source of a fake vendor library from the loader's entry-point table: every entry
// point of every table row with that file name becomes an exported function, typed as its
// declaration (drivers/libraries/LibraryEntries.h), that logs its call and answers from the
// script (FakeRuntime.h).
//
//   qd-fakegen FILE OUT.cpp [--alternatives] [--omit NAME,NAME...]
//
// --alternatives exports the second name of the entry points that have one instead of the
// first; --omit leaves those names out (a library lacking entry points).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "drivers/libraries/VendorLibraries.h"
#include "platform/Cp1252.h"

namespace {

// Both fields are pieces of C++ source text that Emit and EmitForms paste into the generated
// function; no argument value exists when they are built.
struct Type {
  std::string Cpp;     // the C++ parameter type
  std::string Record;  // the statement that hands argument `a` to the call
};

// Gives null for a letter that is no scalar type. 'v' is among those, so callers test for a void
// result before they ask here.
const char* Scalar(char t) {
  switch (t) {
    case 'i': return "int32_t";
    case 'u': return "uint32_t";
    case 'h': return "int16_t";
    case 'H': return "uint16_t";
    case 'c': return "int8_t";
    case 'C': return "uint8_t";
    case 'q': return "int64_t";
    case 'Q': return "uint64_t";
    case 'f': return "float";
    case 'd': return "double";
    case 's': return "const char*";
    case 'p': return "void*";
    default: return nullptr;
  }
}

// 'i', 'u', 'f' or 'd' for the runtime; the size in bytes.
void KindOf(char t, char& kind, int& size) {
  switch (t) {
    case 'i':
      kind = 'i';
      size = 4;
      return;
    case 'u':
      kind = 'u';
      size = 4;
      return;
    case 'h':
      kind = 'i';
      size = 2;
      return;
    case 'H':
      kind = 'u';
      size = 2;
      return;
    case 'c':
      kind = 'i';
      size = 1;
      return;
    case 'C':
      kind = 'u';
      size = 1;
      return;
    case 'q':
      kind = 'i';
      size = 8;
      return;
    case 'Q':
      kind = 'u';
      size = 8;
      return;
    case 'f':
      kind = 'f';
      size = 4;
      return;
    case 'd':
      kind = 'd';
      size = 8;
      return;
    // 's' and 'p' end up here too, so ParseArg refuses "*s" and "*p": the runtime has no kind for
    // filling in strings or pointers.
    default: kind = 0; size = 0;
  }
}

// Translates one argument of a signature. The index counts from 0 but the names from 1, so index 0
// gives "a1", or "b1" when EmitForms passes its own prefix. On failure `why` is set and `out`
// keeps what it had.
bool ParseArg(const std::string& a, size_t index, Type& out, std::string& why,
              const char* prefix = "a") {
  std::string var = prefix + std::to_string(index + 1);
  if (a.empty()) {
    why = "empty argument";
    return false;
  }
  // '*' marks an output and '&' an in/out pointer, with an optional ":N" for N values in a row.
  // "&H:4" as second argument gives the type uint16_t* and the statement c.Out(a2, 'u', 2, 4,
  // true);
  if (a[0] == '*' || a[0] == '&') {
    std::string t = a.substr(1);
    int count = 1;
    if (size_t colon = t.find(':'); colon != std::string::npos) {
      count = std::stoi(t.substr(colon + 1));
      t.resize(colon);
    }
    char kind = 0;
    int size = 0;
    // The length test comes first because a bare "*" leaves `t` empty. The comma then runs KindOf
    // before its result is looked at, in the same condition.
    if (t.size() != 1 || (KindOf(t[0], kind, size), kind == 0) || count < 1) {
      why = "bad pointer argument " + a;
      return false;
    }
    out.Cpp = std::string(Scalar(t[0])) + "*";
    out.Record = "c.Out(" + var + ", '" + kind + "', " + std::to_string(size) + ", " +
                 std::to_string(count) + ", " + (a[0] == '&' ? "true" : "false") + ");";
    return true;
  }
  // Has to come before the '<' test below, which would otherwise take "<>16" for an input buffer
  // of length ">16".
  if (a.rfind("<>", 0) == 0) {
    // An in/out byte buffer: logged as it goes in, filled from the answer when it gives bytes.
    std::string n = a.substr(2);
    // A length is either a number, copied as it stands, or "@N" for the value of argument N.
    // "<>@3" becomes int64_t(a3), or int64_t(b3) inside a form, so it names the variable of the
    // right type.
    std::string length =
        !n.empty() && n[0] == '@' ? "int64_t(" + std::string(prefix) + n.substr(1) + ")" : n;
    // A lone "@" needs its own test: its length text is "int64_t(a)", which is not empty but names
    // no argument.
    if (length.empty() || n == "@") {
      why = "bad buffer argument " + a;
      return false;
    }
    out.Cpp = "void*";
    out.Record = "c.InOutBytes(" + var + ", " + length + ");";
    return true;
  }
  // "<@2" as first argument gives c.InBytes(a1, int64_t(a2)); and ">256" gives c.OutBytes(a1,
  // 256); with the same length rules as above.
  if (a[0] == '<' || a[0] == '>') {
    std::string n = a.substr(1);
    std::string length;
    if (!n.empty() && n[0] == '@') length = "int64_t(" + std::string(prefix) + n.substr(1) + ")";
    else length = n;
    if (length.empty() || n == "@") {
      why = "bad buffer argument " + a;
      return false;
    }
    out.Cpp = a[0] == '<' ? "const void*" : "void*";
    out.Record = (a[0] == '<' ? "c.InBytes(" : "c.OutBytes(") + var + ", " + length + ");";
    return true;
  }
  if (a == "k") {
    // An enumeration callback; the argument after it is the data pointer it is handed back.
    out.Cpp = "qdfake::EnumCallback";
    // NEXT is a placeholder: only one argument is visible here, so Emit puts in the data pointer
    // once it has the types of them all.
    out.Record = "c.InCallback(" + var + ", NEXT);";
    return true;
  }
  if (a.size() != 1 || !Scalar(a[0])) {
    why = "bad argument type " + a;
    return false;
  }
  out.Cpp = Scalar(a[0]);
  // The casts choose the overload of In. A plain 32-bit value would convert equally well to
  // int64_t and uint64_t, and the generated call would not compile. Unsigned types go through
  // uint64_t so that a set top bit is not logged as a minus sign.
  switch (a[0]) {
    case 'u':
    case 'H':
    case 'C':
    case 'Q': out.Record = "c.In(uint64_t(" + var + "));"; break;
    case 'f': out.Record = "c.In(double(" + var + "), true);"; break;
    case 'd': out.Record = "c.In(" + var + ", false);"; break;
    case 's': out.Record = "c.InString(" + var + ");"; break;
    case 'p': out.Record = "c.InPointer(" + var + ");"; break;
    default: out.Record = "c.In(int64_t(" + var + "));";
  }
  return true;
}

// One alternative of a signature with forms, still as text; the arguments are translated later by
// ParseArg.
struct Form {
  char Result = 0;
  std::vector<std::string> Args;
  int Selector = 0;  // argument number (from 1) whose value picks this form; 0: the default
  // Pasted into the generated comparison with "ull" behind it, so it has to be an integer literal
  // without a suffix.
  std::string Value;
};

// Takes apart "R(A,...)" or "R(A,...)@N=VALUE". Without a selector part, Selector stays 0 and the
// form is the default.
bool SplitForm(const std::string& text, Form& f, std::string& why) {
  std::string sig = text;
  // An '@' counts as selector only behind the closing parenthesis, since buffer lengths use the
  // same sign. In "i(i,<@1)@1=5" the last one is the selector, while "i(i,<@1)" has none.
  if (size_t at = sig.rfind('@'); at != std::string::npos && at > sig.rfind(')')) {
    std::string sel = sig.substr(at + 1);
    size_t eq = sel.find('=');
    if (eq == std::string::npos) {
      why = "selector " + sel + " is not N=VALUE";
      return false;
    }
    f.Selector = std::stoi(sel.substr(0, eq));
    f.Value = sel.substr(eq + 1);
    sig.resize(at);
  }
  // The parenthesis at position 1 forces a result of exactly one letter; an empty text fails here
  // as well.
  size_t open = sig.find('('), close = sig.rfind(')');
  if (open != 1 || close != sig.size() - 1) {
    why = "signature " + sig + " is not R(A,...)";
    return false;
  }
  f.Result = sig[0];
  std::string inner = sig.substr(open + 1, close - open - 1);
  std::stringstream ss(inner);
  std::string a;
  while (std::getline(ss, a, ',')) f.Args.push_back(a);
  return true;
}

// An entry point whose arguments mean different things by the value of one of them
// ("R(A,...)@N=VALUE|R(A,...)|..."): every argument travels as a machine word and each form
// takes it as its own type. Only integer, pointer and string arguments can be told apart so.
bool EmitForms(std::ostream& o, const std::string& name, const std::string& sig, std::string& why) {
  // The forms are collected before anything is written, because they share one exported function
  // and so need the same result and argument count.
  std::vector<Form> forms;
  std::stringstream ss(sig);
  std::string part;
  while (std::getline(ss, part, '|')) {
    Form f;
    if (!SplitForm(part, f, why)) {
      why = name + ": " + why;
      return false;
    }
    if (!forms.empty() && (f.Result != forms[0].Result || f.Args.size() != forms[0].Args.size())) {
      why = name + ": its forms differ in result or argument count";
      return false;
    }
    forms.push_back(std::move(f));
  }
  // Floating results are refused because the return statements written at the end go through
  // ReturnInt or ReturnString.
  const char* ret = forms[0].Result == 'v' ? "void" : Scalar(forms[0].Result);
  if (!ret || forms[0].Result == 'f' || forms[0].Result == 'd') {
    why = name + ": bad result type for a signature with forms";
    return false;
  }
  const size_t n = forms[0].Args.size();
  const std::string attr = "extern \"C\" __attribute__((visibility(\"default\"))) ";
  o << attr << ret << " " << name << "(";
  for (size_t i = 0; i < n; ++i) o << (i ? ", " : "") << "uintptr_t a" << i + 1;
  o << ") {\n  qdfake::FakeCall c(\"" << name << "\");\n";
  bool first = true, hasDefault = false;
  for (const Form& f : forms) {
    if (f.Selector < 0 || size_t(f.Selector) > n) {
      why = name + ": selector beyond the arguments";
      return false;
    }
    if (f.Selector) {
      // Only the low 32 bits are compared, so the upper half of a 64-bit word cannot keep a form
      // from matching. "@2=5" becomes if (uint32_t(a2) == uint32_t(5ull)).
      o << "  " << (first ? "if" : "else if") << " (uint32_t(a" << f.Selector << ") == uint32_t("
        << f.Value << "ull)) {\n";
    } else {
      // A default that comes first gets a plain block, as there is no "if" yet for an "else" to
      // belong to.
      o << (first ? "  {\n" : "  else {\n");
      hasDefault = true;
    }
    first = false;
    for (size_t i = 0; i < n; ++i) {
      Type t;
      if (!ParseArg(f.Args[i], i, t, why, "b")) {
        why = name + ": " + why;
        return false;
      }
      // Stops floating values only; a pointer to them has the type "float*" or "double*" and
      // passes, since an address fits in a machine word.
      if (t.Cpp == "float" || t.Cpp == "double") {
        why = name + ": floating arguments in a signature with forms";
        return false;
      }
      o << "    " << t.Cpp << " b" << i + 1 << " = (" << t.Cpp << ")(a" << i + 1 << ");\n";
    }
    // A second loop, because a statement may name a later argument: "<@2" in first place uses b2,
    // which must be declared by then. The result of ParseArg is not tested again, as the loop
    // above accepted the same texts.
    for (size_t i = 0; i < n; ++i) {
      Type t;
      ParseArg(f.Args[i], i, t, why, "b");
      o << "    " << t.Record << "\n";
    }
    o << "  }\n";
    // The default matches whatever is left, so forms listed after it are not written.
    if (!f.Selector) break;
  }
  // With selectors only, a call that matches none of them is logged as "?" and still gets its
  // answer.
  if (!hasDefault) o << "  else {\n    c.Unknown();\n  }\n";
  switch (forms[0].Result) {
    case 'v': o << "  c.ReturnVoid();\n"; break;
    case 's': o << "  return c.ReturnString();\n"; break;
    case 'p': o << "  return reinterpret_cast<void*>(intptr_t(c.ReturnInt()));\n"; break;
    default: o << "  return " << ret << "(c.ReturnInt());\n";
  }
  o << "}\n\n";
  return true;
}

// The function of one entry point.
bool Emit(std::ostream& o, const std::string& name, const char* signature, std::string& why) {
  const std::string attr = "extern \"C\" __attribute__((visibility(\"default\"))) ";
  // The function takes no parameters, but C linkage exports the bare name, so a lookup by name
  // still finds it.
  if (!signature) {
    o << attr << "int64_t " << name << "() {\n  qdfake::FakeCall c(\"" << name
      << "\");\n  c.Unknown();\n  return c.ReturnInt();\n}\n\n";
    return true;
  }
  std::string sig = signature;
  if (sig.find('|') != std::string::npos) return EmitForms(o, name, sig, why);
  // The closing parenthesis must be the last character, so a single form with a selector, such as
  // "i(i)@1=2", is refused here.
  size_t open = sig.find('('), close = sig.rfind(')');
  if (open != 1 || close != sig.size() - 1) {
    why = "signature " + sig + " is not R(A,...)";
    return false;
  }
  char r = sig[0];
  std::vector<std::string> args;
  std::string inner = sig.substr(open + 1, close - open - 1);
  if (!inner.empty()) {
    std::stringstream ss(inner);
    std::string a;
    while (std::getline(ss, a, ',')) args.push_back(a);
  }
  // All arguments are translated before the first write, because the parameter list needs every
  // type ahead of the body.
  std::vector<Type> types(args.size());
  for (size_t i = 0; i < args.size(); ++i)
    if (!ParseArg(args[i], i, types[i], why)) {
      why = name + ": " + why;
      return false;
    }
  const char* ret = r == 'v' ? "void" : Scalar(r);
  if (!ret) {
    why = name + ": bad result type";
    return false;
  }
  o << attr << ret << " " << name << "(";
  for (size_t i = 0; i < types.size(); ++i) o << (i ? ", " : "") << types[i].Cpp << " a" << i + 1;
  o << ") {\n  qdfake::FakeCall c(\"" << name << "\");\n";
  for (size_t i = 0; i < types.size(); ++i) {
    std::string rec = types[i].Record;
    // The argument after the callback is handed over when its type is void*: "v(k,p)" gives
    // c.InCallback(a1, a2); and "v(k,i)" gives c.InCallback(a1, nullptr);
    if (size_t n = rec.find("NEXT"); n != std::string::npos)
      rec.replace(n, 4,
                  i + 1 < types.size() && types[i + 1].Cpp == "void*" ? "a" + std::to_string(i + 2)
                                                                      : std::string("nullptr"));
    o << "  " << rec << "\n";
  }
  switch (r) {
    case 'v': o << "  c.ReturnVoid();\n"; break;
    case 'f':
    case 'd': o << "  return " << ret << "(c.ReturnFloat());\n"; break;
    case 's': o << "  return c.ReturnString();\n"; break;
    case 'p': o << "  return reinterpret_cast<void*>(intptr_t(c.ReturnInt()));\n"; break;
    default: o << "  return " << ret << "(c.ReturnInt());\n";
  }
  o << "}\n\n";
  return true;
}

}  // namespace

// Exits with 2 for a wrong command line, 1 when the table or a signature cannot be used or the
// output file cannot be opened, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: qd-fakegen FILE OUT.cpp [--alternatives] [--omit NAME,...]\n";
    return 2;
  }
  std::string file = argv[1], outPath = argv[2];
  bool alternatives = false;
  std::set<std::string> omit;
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--alternatives") {
      alternatives = true;
    } else if (a == "--omit" && i + 1 < argc) {
      // A repeated --omit adds to the set. As last word without a list it falls through to the
      // unknown option error.
      std::stringstream ss(argv[++i]);
      std::string n;
      while (std::getline(ss, n, ',')) omit.insert(n);
    } else {
      std::cerr << "qd-fakegen: unknown option " << a << "\n";
      return 2;
    }
  }
  // Every row of that file (several units may load one file), names in first-seen order.
  std::vector<std::string> order;
  // Keyed by exported name; an empty text means no signature is known. The map sorts its keys, so
  // `order` keeps the sequence for the output.
  std::map<std::string, std::string> signatures;
  std::string canonical;
  for (const TVendorLibraryRow& row : VendorLibraryRows()) {
    if (!cp1252::SameText(row.File, file)) continue;
    // The table's spelling goes into the generated source, not that of the command line. It is set
    // before the entries are looked at, so a row without entries still counts as found.
    if (canonical.empty()) canonical = row.File;
    for (const TEntryName* entry : row.Entries) {
      const TEntryName& e = *entry;
      std::string name = alternatives && e.Alternative ? e.Alternative : e.Name;
      // With --alternatives the first name still works for omitting: it drops the entry point
      // although the second name would be exported.
      if (omit.count(name) || omit.count(e.Name)) continue;
      std::string signature;
      try {
        signature = e.Signature();
      } catch (const std::exception& x) {
        std::cerr << "qd-fakegen: " << file << ": " << e.Name << ": " << x.what() << "\n";
        return 1;
      }
      // Rows may repeat an entry point. A known signature replaces an empty one, an empty one
      // changes nothing, and two different known ones are an error.
      auto it = signatures.find(name);
      if (it == signatures.end()) {
        order.push_back(name);
        signatures[name] = signature;
      } else if (!signature.empty() && !it->second.empty() && signature != it->second) {
        std::cerr << "qd-fakegen: " << file << ": " << name << " has two signatures\n";
        return 1;
      } else if (it->second.empty()) {
        it->second = signature;
      }
    }
  }
  if (canonical.empty()) {
    std::cerr << "qd-fakegen: no library " << file << " in the table\n";
    return 1;
  }
  // The source is built in memory, so a bad signature ends the run before the output file is
  // opened and an older one stays as it was.
  std::ostringstream o;
  // The constructor attribute makes the library set its name while it is being loaded, before a
  // caller can reach an exported function.
  o << "// Generated by qd-fakegen from the vendor library table: a fake \"" << canonical
    << "\".\n#include <cstdint>\n\n#include \"FakeRuntime.h\"\n\n"
    << "__attribute__((constructor)) static void QdFakeName() { qdfake::SetLibraryName(\""
    << canonical << "\"); }\n\n";
  for (const std::string& name : order) {
    std::string why;
    const std::string& signature = signatures[name];
    // Emit tells an unknown signature by a null pointer, so the empty text is turned into one.
    if (!Emit(o, name, signature.empty() ? nullptr : signature.c_str(), why)) {
      std::cerr << "qd-fakegen: " << file << ": " << why << "\n";
      return 1;
    }
  }
  // Binary mode keeps the line ends as "\n" on every platform.
  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  out << o.str();
  return out ? 0 : 1;
}
