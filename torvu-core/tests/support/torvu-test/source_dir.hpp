#pragma once

// The checkout's root folder, where tests find their golden files and the shared test data. One
// compiled source holds the path, so no test unit depends on where the checkout lives and a second
// checkout reuses the cached objects of the first.
#include <filesystem>

namespace torvu::test {

const std::filesystem::path& source_dir();

}  // namespace torvu::test
