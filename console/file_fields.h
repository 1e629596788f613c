// What a statistics file's field lists are made of. A game describes each group of its state once,
// as a list of its fields in file order (field_list), and loads, saves, compares and writes a
// fresh file through that one list, so a new field is added in one place and no comparison can
// leave it out. Numbers keep the kinds the file has always had (Int16, Single, Double): where the
// game computes in them they decide the rounding. Three adapters convert at the file boundary: a
// yes/no the game holds as a bool but the file as a number, a whole number (a code, a count, an
// index) the game holds as an integer but the file as a number of another kind, and a text the
// file holds quoted.
#pragma once

#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace felt {

// A yes/no that the file holds as a number of kind `Kind`: `on_value` for yes, 0 for no. Reading,
// any number but 0 is yes.
template <class Kind, class Flag>  // Flag: bool, or const bool for writing
struct FlagField {
  Flag& on;
  Kind on_value;
};

// Alike when both say the same (whichever of them may be written to).
template <class Kind, class A, class B>
bool operator==(const FlagField<Kind, A>& a, const FlagField<Kind, B>& b) {
  return a.on == b.on;
}

template <class Kind>
FlagField<Kind, bool> flag_field(bool& on, Kind on_value) {
  return {on, on_value};
}
template <class Kind>
FlagField<Kind, const bool> flag_field(const bool& on, Kind on_value) {
  return {on, on_value};
}

// A whole number that the game holds as `Whole` (an integer, or an enumeration numbered by one)
// and the file as a number of kind `Kind`; writing gives the same number in `Kind`. Reading keeps
// a whole number within 16 bits, which every such field of a file fits; a fraction, or a number
// beyond that, is none of the field's values, and the field gets `otherwise` (the game's range
// checks then see only whole numbers).
template <class Kind, class Whole>  // Whole: the game's type, const for writing
struct WholeField {
  Whole& value;
  std::remove_const_t<Whole> otherwise;
};

template <class Kind, class A, class B>
bool operator==(const WholeField<Kind, A>& a, const WholeField<Kind, B>& b) {
  return a.value == b.value;
}

template <class Kind, class Whole>
WholeField<Kind, Whole> whole_field(Whole& value, std::remove_const_t<Whole> otherwise) {
  return {value, otherwise};
}

// The integer a whole field stands for.
template <class Whole>
constexpr auto whole_number(Whole value) {
  if constexpr (std::is_enum_v<Whole>) {
    return static_cast<std::underlying_type_t<Whole>>(value);
  } else {
    return value;
  }
}

// A text that the file holds in quotation marks (the reader drops them).
template <class Text>  // std::string, or const std::string for writing
struct QuotedField {
  Text& text;
};

template <class A, class B>
bool operator==(const QuotedField<A>& a, const QuotedField<B>& b) {
  return a.text == b.text;
}

inline QuotedField<std::string> quoted(std::string& text) { return {text}; }
inline QuotedField<const std::string> quoted(const std::string& text) { return {text}; }

// A list of fields: the game's own fields by reference, the adapters above by value.
template <class... F>
auto field_list(F&&... fields) {
  return std::tuple<F...>(std::forward<F>(fields)...);
}

}  // namespace felt
