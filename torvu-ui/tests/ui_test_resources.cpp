/*
 * Registers the Material constructor where ResourceManager, only forward-declared in the header,
 * is complete.
 */
#include "ui_test_resources.hpp"

#include "torvu-material/material.hpp"
#include "torvu-resource/manager.hpp"

namespace torvu::ui_test {

void add_material_constructor(const ResourceManager& manager) { manager.add_constructor<Material>(); }

}  // namespace torvu::ui_test
