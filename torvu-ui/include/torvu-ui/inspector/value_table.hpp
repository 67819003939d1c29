#pragma once

// The reflection table of a value family member that a list editor shows, or of a record the
// inspector shows nested, made where the member is made (value_family*.cpp), whose units build
// that table anyway: a unit reaching a table here does not build the tables of the type's whole
// field graph.
namespace torvu {

struct ReflectVTable;

namespace inspector {

template <class T>
const ReflectVTable* value_table();

}  // namespace inspector

}  // namespace torvu
