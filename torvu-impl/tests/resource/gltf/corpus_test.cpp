// The public glTF validator's test files, read in place: every file either reads into the
// document model (and then its buffers, images, accessors, transforms and key times read or
// fail cleanly) or fails with an error; none crashes, hangs or reads out of bounds (run this
// under the sanitize build too). Files the validator finds valid are accepted, except those
// listed with the reason this reader refuses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "torvu-core/io.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/resource/gltf/accessor.hpp"
#include "torvu-impl/resource/gltf/buffers.hpp"
#include "torvu-impl/resource/gltf/document.hpp"
#include "torvu-impl/resource/gltf/extras.hpp"
#include "torvu-impl/resource/gltf/node_transform.hpp"
#include "torvu-impl/resource/gltf/pipeline.hpp"
#include "torvu-resource/fs_resource_io.hpp"

namespace gltf_corpus_test {

using namespace torvu;
using namespace torvu::gltf;
// Names the scene graph also has.
using torvu::gltf::Animation;
using torvu::gltf::Mesh;
using torvu::gltf::Node;
using torvu::gltf::Scene;
namespace fs = std::filesystem;

// The corpus lies beside the source tree, not inside it, so a checkout can be without it; both
// tests then skip instead of failing.
const fs::path kCorpus = fs::path(VARLEN_SOURCE_DIR) / ".." / "shared" / "testdata" / "gltf-validator";

// Valid by the validator's report, refused here on purpose.
const std::string kNoBin = "a buffer without URI takes the GLB binary chunk, and there is none";
// Keys are paths relative to kCorpus with forward slashes, spelled as the tests build them with
// generic_string(). The list is checked both ways: a valid file that is refused must stand here,
// and a file that stands here must be refused, so an entry has to go once the reader accepts its
// file.
const std::map<std::string, std::string> kRefusedValid = {
    {"asset/min_version_valid.gltf", "needs glTF 2.1 (minVersion), this reader knows 2.0"},
    {"buffer/non_relative_uri.gltf", "buffer on a network URI: only relative URIs and data URIs are read"},
    {"buffer/data_uri.glb", "a data URI payload is always decoded as Base64, and \"0\" is not Base64"},
    {"accessor/valid.gltf", kNoBin},
    {"buffer/custom_property.gltf", kNoBin},
    {"buffer/valid_placeholder.glb", kNoBin},
    {"json/integer_written_as_float.gltf", kNoBin},
    {"root/named_objects.gltf", kNoBin},
    {"root/unused_objects.gltf", kNoBin},
};

// The number of errors the validator's report lists for a file.
int report_errors(const fs::path& file) {
  // The report keeps the file's whole name: "a.gltf" has "a.gltf.report.json". Without a report,
  // or without the count in it, the answer is -1, which callers treat as not known to be valid,
  // since they test for exactly 0.
  std::ifstream in(file.string() + ".report.json");
  if (!in) return -1;
  std::stringstream text;
  text << in.rdbuf();
  const std::string report = text.str();
  const usize at = report.find("\"numErrors\":");
  if (at == std::string::npos) return -1;
  // The searched text is 12 characters long, so this points just behind its colon. atoi skips
  // blanks and stops at the first character that is no digit: from ` 3,` it reads 3.
  return std::atoi(report.c_str() + at + 12);
}

bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const glm::quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Reads everything the importer reads of a document; returns false when a step refuses it.
bool read_everything(const fs::path& file, std::string& why) {
  // The steps run in the order they depend on each other: bytes, document, buffers, images, then
  // accessors. `why` is set only where the function returns false.
  auto bytes = io::load_file(file);
  if (!bytes) {
    why = bytes.error().to_string();
    return false;
  }
  auto parsed = read_gltf(*bytes);
  if (!parsed) {
    why = parsed.error().to_string();
    return false;
  }
  // A reference into `parsed`, which has to outlive it. Moving parsed->bin out further down leaves
  // the document in place.
  const Document& doc = parsed->document;

  // Every node transform is finite, whatever the matrix.
  for (const Node& node : doc.nodes) {
    // Failures here use EXPECT, since the ASSERT macros return without a value and do not compile
    // in a function that returns bool.
    const NodeTransform t = node_transform(node);
    EXPECT_TRUE(finite(t.translation) && finite(t.rotation) && finite(t.scale)) << file;
  }
  for (const Mesh& mesh : doc.meshes) {
    if (mesh.extras) {
      EXPECT_TRUE(read_target_names(*mesh.extras)) << file;
    }
  }

  // The binary chunk is moved out, so parsed->bin is not to be read after this. The file's path
  // goes along because relative buffer URIs are resolved against it.
  auto buffers = block_on(import_buffers(doc.buffers, std::move(parsed->bin),
                                         BufferSource{file, std::make_shared<FsResourceIo>(), std::nullopt}));
  if (!buffers) {
    why = buffers.error().to_string();
    return false;
  }
  // Images come after the buffers because a glTF image may lie in a buffer view instead of a file
  // of its own.
  auto images = import_images(doc, *buffers);
  if (!images) {
    why = images.error().to_string();
    return false;
  }

  // Accessor reads may fail on data the validator calls broken, but never read out of bounds.
  for (usize i = 0; i < doc.accessors.size(); ++i) {
    // A failed read is let pass, but one that succeeds must give every component: a VEC3 accessor
    // with a count of 24 gives 72 floats.
    auto values = read_accessor_f32(doc, i, *buffers);
    if (values) {
      EXPECT_EQ(values->size(), doc.accessors[i].count * component_count(doc.accessors[i].type)) << file;
    }
    (void)read_accessor_u32(doc, i, *buffers);
  }
  for (const Mesh& mesh : doc.meshes) {
    for (const Primitive& primitive : mesh.primitives) {
      // Stays 0 when the primitive has no POSITION or it cannot be read. The index check below
      // then runs against zero vertices, and its answer is dropped either way.
      usize vertices = 0;
      if (auto position = primitive.find("POSITION")) {
        auto read = read_positions(doc, *position, *buffers);
        if (read) vertices = read->size();
      }
      for (const char* name : {"NORMAL", "TEXCOORD_0", "TEXCOORD_1"}) {
        // has_value() turns both reads into a bool, so that the two arms of the conditional have
        // one type.
        if (auto at = primitive.find(name)) {
          (void)(std::string_view(name) == "NORMAL" ? read_normals(doc, *at, *buffers).has_value()
                                                    : read_tex_coords(doc, *at, *buffers).has_value());
        }
      }
      if (auto at = primitive.find("TANGENT")) (void)read_tangents(doc, *at, *buffers);
      if (auto at = primitive.find("JOINTS_0")) (void)read_joints(doc, *at, *buffers);
      if (auto at = primitive.find("WEIGHTS_0")) (void)read_weights(doc, *at, *buffers);
      if (primitive.indices) {
        if (auto indices = read_indices(doc, *primitive.indices, *buffers))
          (void)check_indices(*indices, vertices);
      }
      for (const MorphTarget& target : primitive.targets) {
        // Each attribute of a morph target is read as offsets, whatever its name.
        for (const Attribute& attribute : target.attributes)
          (void)read_offsets(doc, attribute.accessor, *buffers);
      }
    }
  }
  for (const Skin& skin : doc.skins) {
    if (skin.inverse_bind_matrices) (void)read_matrices(doc, *skin.inverse_bind_matrices, *buffers);
  }
  for (const Animation& animation : doc.animations) {
    // The output is read as vectors, as rotations and as weights, without asking which of them the
    // channels drive. The readers so also meet accessors of the wrong type, which must end in an
    // error and not in a bad read.
    for (const AnimationSampler& sampler : animation.samplers) {
      (void)read_key_times(doc, sampler.input, *buffers);
      (void)read_vec3_values(doc, sampler.output, *buffers);
      (void)read_rotations(doc, sampler.output, *buffers);
      (void)read_weight_values(doc, sampler.output, *buffers);
    }
  }
  // True says that document, buffers and images were read. Accessor reads that failed do not
  // change it.
  return true;
}

TEST(GltfCorpus, EveryFileReadsOrFailsCleanly) {
  if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no validator test files at " << kCorpus;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(kCorpus)) {
    // The reports end in ".json", so "a.gltf.report.json" is not taken for a model.
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (ext == ".gltf" || ext == ".glb")) files.push_back(entry.path());
  }
  // Directory iteration has no set order; sorting gives the same order of messages in each run.
  std::sort(files.begin(), files.end());
  // A nearly empty directory would let the loop below pass with little or nothing read.
  ASSERT_GT(files.size(), 200u);

  usize valid = 0, invalid_refused = 0, invalid_accepted = 0;
  std::set<std::string> refused_valid;
  for (const fs::path& file : files) {
    const std::string name = fs::relative(file, kCorpus).generic_string();
    std::string why;
    const bool accepted = read_everything(file, why);
    const int errors = report_errors(file);
    // Only a report that lists no errors makes a file valid. A file without a readable report (-1)
    // falls into the invalid counts below, where both outcomes are allowed.
    if (errors == 0) {
      ++valid;
      if (!accepted) {
        refused_valid.insert(name);
        EXPECT_TRUE(kRefusedValid.contains(name)) << name << " is valid but was refused: " << why;
      }
    } else if (accepted) {
      ++invalid_accepted;
    } else {
      ++invalid_refused;
    }
  }
  // The other direction of the check: an entry whose file was not refused in this run fails here.
  for (const auto& [name, reason] : kRefusedValid) {
    EXPECT_TRUE(refused_valid.contains(name)) << name << " is listed as refused but was accepted";
  }
  std::cout << "[corpus] " << files.size() << " files: " << valid << " valid (" << refused_valid.size()
            << " refused on purpose), " << invalid_refused << " invalid refused, " << invalid_accepted
            << " invalid accepted\n";
}

// The whole import, textures included (found image files stay unbound without a resource
// manager): every file gives a model or an error.
TEST(GltfCorpus, EveryFileImportsOrFailsWithAnError) {
  if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no validator test files at " << kCorpus;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(kCorpus)) {
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (ext == ".gltf" || ext == ".glb")) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  const auto io = std::make_shared<FsResourceIo>();
  usize imported = 0;
  std::map<std::string, usize> errors;
  for (const fs::path& file : files) {
    const std::string name = fs::relative(file, kCorpus).generic_string();
    // The same loader object serves all files; block_on waits for each import to end before the
    // next begins.
    auto model = block_on(gltf::load(file, io, std::nullopt, {}, false));
    if (model) {
      ++imported;
      // A model that loads has a root node even if its file holds no scene content.
      EXPECT_TRUE(model->scene.graph.root().is_some()) << name;
      continue;
    }
    const std::string text = model.error().to_string();
    EXPECT_FALSE(text.empty()) << name;
    // Errors are grouped by the text before their first colon, so that "x: 1" and "x: 2" count as
    // two of "x". Without a colon, find gives npos and the whole text is the key.
    ++errors[std::string(text.substr(0, text.find(':')))];
    // Only printed, not failed: the import does more than read_everything, and this test demands
    // just a model or an error.
    if (report_errors(file) == 0 && !kRefusedValid.contains(name)) {
      std::cout << "[corpus] valid file " << name << " does not import: " << text << "\n";
    }
  }
  std::cout << "[corpus] " << imported << " of " << files.size() << " files import; errors:";
  for (const auto& [text, count] : errors) std::cout << " \"" << text << "\" " << count;
  std::cout << "\n";
}

}  // namespace gltf_corpus_test
