#pragma once

// What the UI tests' resource managers know besides the UI's own types, compiled once in
// ui_test_resources.cpp: the material's header alone costs a unit seconds of instantiation, and
// these fixtures sit in many units.
namespace torvu {
class ResourceManager;
}  // namespace torvu

namespace torvu::ui_test {

// Lets `manager` make materials (a widget's material reads back from a saved interface).
void add_material_constructor(const ResourceManager& manager);

}  // namespace torvu::ui_test
