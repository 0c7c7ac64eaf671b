#pragma once
// One entry point of a vendor library, declared once: its exported name and its C function type.
//
//   QD_ENTRY(ReadCounter, int32_t(int32_t counter));
//   if (auto count = lib.Call(dll::k8055d::ReadCounter, 1)) ...   // nothing when it is missing
//
// The type is the only statement of the signature: the loader casts the fetched pointer to it
// and the generated fake libraries of the tests (tests/fakes) take their arguments from it.
// What a C type cannot say is annotated, argument by argument from 1: "3:<@4" (input bytes,
// their count in argument 4), ">336" (an output buffer of 336 bytes), "<>@3" (an in/out buffer),
// "&i" (an in/out pointer), "*i:8" (eight outputs). An entry point whose arguments change
// meaning with one argument's value gives its whole description after "=" (see TEntryName).
#include <cstdint>
#include <string>
#include <type_traits>

// One exported name, with the name fetched instead when the library lacks the first.
//
// Its description for the fakes is "R(A,A,...)" with one letter per type: i int32, u uint32,
// h int16, H uint16, c int8, C uint8, q int64, Q uint64 (and a handle handed back through
// void**), f float, d double, s string, p pointer or handle, v void (result only); *T an output
// pointer to T (*T:8 eight of them), &T an in/out pointer; <@N or <N input bytes, their count in
// argument N (from 1) or fixed; >@N or >N an output buffer of that many bytes; k an enumeration
// callback `int32_t (*)(const char* name, const char* detail, void* data)` whose data pointer is
// the next argument (p); <>@N or <>N an in/out buffer (logged, then filled when the answer gives
// bytes). An entry point whose arguments change meaning with one argument's value has several
// forms, "R(A,...)@N=VALUE|...|R(A,...)": the form whose argument N equals VALUE, else the last
// one without a selector (integer, pointer and string arguments only). An entry point without a
// type (no driver calls it) logs no arguments and returns an int64.
struct TEntryName {
  const char* Name;
  const char* Alternative = nullptr;
  std::string (*Describe)(const char* annotations) = nullptr;
  const char* Annotations = nullptr;
  // The description above; empty for an entry point without a type.
  std::string Signature() const { return Describe ? Describe(Annotations) : std::string(); }
};

namespace entry_detail {
using TEnumCallback = int32_t (*)(const char* name, const char* detail, void* data);

template <class T>
constexpr const char* Letter() {
  using std::is_same_v;
  if constexpr (is_same_v<T, void>) return "v";
  else if constexpr (is_same_v<T, int32_t>) return "i";
  else if constexpr (is_same_v<T, uint32_t>) return "u";
  else if constexpr (is_same_v<T, int16_t>) return "h";
  else if constexpr (is_same_v<T, uint16_t>) return "H";
  else if constexpr (is_same_v<T, int8_t>) return "c";
  else if constexpr (is_same_v<T, uint8_t>) return "C";
  else if constexpr (is_same_v<T, int64_t>) return "q";
  else if constexpr (is_same_v<T, uint64_t>) return "Q";
  else if constexpr (is_same_v<T, float>) return "f";
  else if constexpr (is_same_v<T, double>) return "d";
  else if constexpr (is_same_v<T, const char*>) return "s";
  else if constexpr (is_same_v<T, TEnumCallback>) return "k";
  else if constexpr (is_same_v<T, void**>) return "*Q";
  else if constexpr (std::is_pointer_v<T> && std::is_arithmetic_v<std::remove_pointer_t<T>> &&
                     !std::is_const_v<std::remove_pointer_t<T>>) {
    if constexpr (is_same_v<T, int32_t*>) return "*i";
    else if constexpr (is_same_v<T, uint32_t*>) return "*u";
    else if constexpr (is_same_v<T, int16_t*>) return "*h";
    else if constexpr (is_same_v<T, uint16_t*>) return "*H";
    else if constexpr (is_same_v<T, int8_t*>) return "*c";
    else if constexpr (is_same_v<T, uint8_t*>) return "*C";
    else if constexpr (is_same_v<T, int64_t*>) return "*q";
    else if constexpr (is_same_v<T, uint64_t*>) return "*Q";
    else if constexpr (is_same_v<T, float*>) return "*f";
    else if constexpr (is_same_v<T, double*>) return "*d";
    else return nullptr;  // char*: a buffer, which needs an annotation
  } else if constexpr (std::is_pointer_v<T>) return "p";  // handles, opaque pointers
  else return nullptr;
}

// The description of R(A...) with the annotations applied (TEntryName); empty when an argument
// has neither a known type nor an annotation.
std::string Describe(const char* result, const char* const* args, int count,
                     const char* annotations);

template <class R, class... A>
std::string DescribeType(const char* annotations) {
  static_assert(Letter<R>() != nullptr, "an entry point's result must be a plain C type");
  const char* const args[] = {Letter<A>()..., nullptr};
  return Describe(Letter<R>(), args, int(sizeof...(A)), annotations);
}
}  // namespace entry_detail

template <class F>
struct TEntry;
template <class R, class... A>
struct TEntry<R(A...)> : TEntryName {
  using Result = R;
  using Pointer = R (*)(A...);
  constexpr explicit TEntry(const char* name, const char* annotations = nullptr,
                            const char* alternative = nullptr)
      : TEntryName{name, alternative, &entry_detail::DescribeType<R, A...>, annotations} {}
};

// An entry point declared by name and C function type; the second form annotates its buffers,
// the third names the export fetched when the first is missing.
#define QD_ENTRY(name, ...) \
  inline constexpr TEntry<__VA_ARGS__> name { #name }
#define QD_ENTRY_NOTE(name, note, ...) \
  inline constexpr TEntry<__VA_ARGS__> name { #name, note }
#define QD_ENTRY_OR(name, alternative, ...) \
  inline constexpr TEntry<__VA_ARGS__> name { #name, nullptr, alternative }
// An exported name no driver calls: fetched, and exported by the fakes, without a type.
#define QD_ENTRY_UNTYPED(name) \
  inline constexpr TEntryName name { #name }
