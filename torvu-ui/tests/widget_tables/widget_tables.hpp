#pragma once

// Every built widget type's reflection table against the one the general builder makes from the
// same declaration: the shared record body must answer exactly as the typed table would. The walk
// builds the general table of every type, so it is split over a few units by position in
// `BuiltWidgetTypes`.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>

#include "torvu-test/table_answers.hpp"
#include "torvu-ui/built_widgets.hpp"

namespace torvu::widget_tables_test {

template <class E>
void expect_general_answers() {
  SCOPED_TRACE(std::string(type_name_v<E>));
  using table_answers::record_answers;
  using table_answers::typed_record_table;
  EXPECT_EQ(record_answers<E>(reflect_vtable<E>), record_answers<E>(typed_record_table<E>()));
  // The plain widget records take the shared body, not a typed table of their own.
  if constexpr (reflect_detail::SharedPlainRecord<E>) {
    EXPECT_NE(reflect_vtable<E>.fields_ref, typed_record_table<E>().fields_ref);
  }
}

// The built types at positions [First, Last) of the list.
template <usize First, usize Last, class... Ts>
void expect_general_answers_of(TypeList<Ts...>) {
  static_assert(First <= Last && Last <= sizeof...(Ts));
  [&]<usize... I>(std::index_sequence<I...>) {
    (expect_general_answers<std::tuple_element_t<First + I, std::tuple<Ts...>>>(), ...);
  }
  (std::make_index_sequence<Last - First>());
}

inline constexpr usize kBuiltCount = BuiltWidgetTypes::size;
// Where the units split the list: the early types cost the most to build (each unit about 40 s).
inline constexpr usize kFirstSplit = std::min<usize>(42, kBuiltCount);
inline constexpr usize kSecondSplit = std::min<usize>(118, kBuiltCount);

}  // namespace torvu::widget_tables_test
