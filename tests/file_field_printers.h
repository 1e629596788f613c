// Readable failure messages for the statistics files' field lists (console/file_fields.h): the
// wide money fields as numbers, a yes/no as the word, a whole field as its number, a quoted text
// with its quotation marks.
#pragma once

#include <ostream>

#include "console/file_fields.h"
#include "console/number.h"

namespace felt {

inline void PrintTo(const Double& d, std::ostream* os) { *os << static_cast<double>(d.value()); }

template <class Kind, class Flag>
void PrintTo(const FlagField<Kind, Flag>& f, std::ostream* os) {
  *os << (f.on ? "yes" : "no");
}

template <class Kind, class Whole>
void PrintTo(const WholeField<Kind, Whole>& f, std::ostream* os) {
  *os << whole_number(f.value);
}

template <class Text>
void PrintTo(const QuotedField<Text>& f, std::ostream* os) {
  *os << '"' << f.text << '"';
}

}  // namespace felt
