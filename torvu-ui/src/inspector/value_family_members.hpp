#pragma once

// What the value family's units over engine values share: a member made with its table reachable
// through value_table.hpp (the unit builds that table anyway), and the twelve number types.
#include "value_of_impl.hpp"

#define TORVU_VALUE_MEMBER(...)         \
  template struct ValueOf<__VA_ARGS__>; \
  template const ReflectVTable* value_table<__VA_ARGS__>();
#define TORVU_VALUE_NUMBERS(M) \
  M(i8) M(u8) M(i16) M(u16) M(i32) M(u32) M(i64) M(u64) M(isize) M(usize) M(f32) M(f64)
