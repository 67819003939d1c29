// A shader saved by an earlier build, as an object tree and as a definition text, reads back and
// saves again to the very same bytes: neither form depends on how a pass holds its sources.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "torvu-material/shader.hpp"

namespace torvu::material_saved_form_test {
namespace {

std::string read_file(std::string_view name) {
  std::ifstream in(std::filesystem::path(TORVU_MATERIAL_TEST_DIR) / "data" / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Two passes; the sources hold line breaks, a tab, quotes, a backslash and a non-ASCII letter.
TEST(ShaderSavedForm, AnObjectTreeSavedEarlierSavesToTheSameBytes) {
  const std::string saved = read_file("saved_shader.bin");
  ASSERT_FALSE(saved.empty());
  auto reader = Visitor::load_from_memory(std::string_view(saved));
  ASSERT_TRUE(reader) << reader.error().to_string();
  Shader shader;
  ASSERT_TRUE(shader.visit("Shader", *reader));
  ASSERT_EQ(shader.definition.passes.size(), 2u);
  EXPECT_EQ(shader.definition.passes[1].fragment_shader, "void main()\n{\n\tdiscard;\n}\n");
  EXPECT_NE(shader.definition.passes[0].fragment_shader.find("\"q\\\\'\u00e9\""), std::string::npos);

  Visitor writer;
  ASSERT_TRUE(shader.visit("Shader", writer));
  const auto again = writer.save_binary_to_vec();
  ASSERT_TRUE(again);
  EXPECT_EQ(std::string(again->begin(), again->end()), saved);
}

// Both files were saved from one definition: read from the tree, it writes the saved text again.
TEST(ShaderSavedForm, ADefinitionTextSavedEarlierIsWrittenAgainByteForByte) {
  const std::string tree = read_file("saved_shader.bin");
  const std::string text = read_file("saved_shader.shader");
  ASSERT_FALSE(text.empty());
  auto reader = Visitor::load_from_memory(std::string_view(tree));
  ASSERT_TRUE(reader) << reader.error().to_string();
  Shader shader;
  ASSERT_TRUE(shader.visit("Shader", *reader));
  EXPECT_EQ(shader.definition.to_text(), text);

  // And the text reads back to the same sources.
  const auto read = ShaderDefinition::from_str(text);
  ASSERT_TRUE(read) << read.error().to_string();
  ASSERT_EQ(read->passes.size(), 2u);
  for (usize i = 0; i < 2; ++i) {
    EXPECT_EQ(read->passes[i].vertex_shader, shader.definition.passes[i].vertex_shader);
    EXPECT_EQ(read->passes[i].fragment_shader, shader.definition.passes[i].fragment_shader);
  }
}

// A source answers "0" with its text and prints as its name and the quoted text.
TEST(ShaderSavedForm, ASourcePrintsAsItsNameAndQuotedText) {
  ShaderSourceCode source("void main() {\"x\"}");
  EXPECT_EQ(ReflectRef::of(source).debug(), R"(ShaderSourceCode("void main() {\"x\"}"))");
  ReflectRef::of(source).field("0", [](std::optional<ReflectRef> text) {
    ASSERT_TRUE(text);
    EXPECT_EQ(text->debug(), R"("void main() {\"x\"}")");
  });
}

}  // namespace
}  // namespace torvu::material_saved_form_test
