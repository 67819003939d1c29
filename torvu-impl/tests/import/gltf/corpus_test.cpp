// The public glTF validator's test files, read in place: every file either reads into the
// document model (and then its buffers, images, accessors, transforms and key times read or
// fail cleanly) or fails with an error; none crashes, hangs or reads out of bounds (run this
// under the sanitize build too). Files the validator finds valid are accepted, except those
// listed with the reason this reader refuses them.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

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
#include "torvu-impl/import/gltf/accessor.hpp"
#include "torvu-impl/import/gltf/buffers.hpp"
#include "torvu-impl/import/gltf/document.hpp"
#include "torvu-impl/import/gltf/extras.hpp"
#include "torvu-impl/import/gltf/node_transform.hpp"
#include "torvu-impl/import/gltf/pipeline.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-test/source_dir.hpp"

namespace gltf_corpus_test {

using namespace torvu;
using namespace torvu::gltf;
// Names the scene graph also has.
using torvu::gltf::Animation;
using torvu::gltf::Mesh;
using torvu::gltf::Node;
using torvu::gltf::Scene;
namespace fs = std::filesystem;

// Found from the source folder, so the result does not depend on the directory the tests run in.
// Both tests skip themselves when the folder is not there.
const fs::path kCorpus = torvu::test::source_dir() / ".." / "shared" / "testdata" / "gltf-validator";

// Valid by the validator's report, refused here on purpose.
const std::string kNoBin = "a buffer without URI takes the GLB binary chunk, and there is none";
// The key is the path below the corpus folder, with forward slashes; the value is the reason, for
// readers only. The list is checked both ways: a valid file refused without an entry fails, and so
// does an entry whose file is accepted or no longer present.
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

// Invalid by the validator's report, accepted here on purpose: each breaks only rules the
// importer does not need (a check the import has no use for), and reading it does no harm. A file
// that becomes accepted without a line here fails the test.
const std::string kEmpty = "an empty array: nothing to read";
const std::string kMinMax = "\"min\" and \"max\" are not checked against the data";
// The sampler reads in read_everything have their results dropped, so a file with such a sampler
// counts as accepted there.
const std::string kBadSampler = "an animation whose sampler cannot be read is left out with an error";
const std::string kNonUnit = "rotation keys need not be unit length: sampling normalises them";
const std::string kDataUriType = "the media type of a buffer's data URI is not checked";
const std::string kStride = "a stride is used by attribute reads only, which check each element against the view";
const std::string kCamera = "cameras are not imported";
const std::string kUnboundImage = "an image that cannot be read leaves its texture unbound, with a warning";
const std::string kUnknownAttribute = "attributes of semantics the importer does not use are not read";
const std::string kMorph = "morph offsets are read as given: those past the vertices are dropped, missing ones are 0";
const std::string kBounds = "position bounds are not needed: boxes are computed from the vertices";
const std::string kUnusedSkin = "a skin binds nothing on a node without a skinned mesh";
const std::string kNodeWeights = "node weights are not imported";
// The matrix reads are treated the same way: a failed one does not make read_everything refuse the
// file.
const std::string kBindMatrices = "joints without a readable inverse bind matrix keep the identity";
const std::string kJoints = "joints are bound by node; their hierarchy and \"skeleton\" are not used";
// Keys and checks work as for kRefusedValid. The shared reasons must stay above this map, because
// globals of one source file are initialised from top to bottom and the entries copy the texts.
const std::map<std::string, std::string> kAcceptedInvalid = {
    {"accessor/byteoffset_no_bufferview.gltf", "an accessor without a view reads as zeros; its offset has nothing to apply to"},
    {"accessor/empty_array.gltf", kEmpty},
    {"accessor_data/invalid_elements_float.gltf", "non-finite values are read as they are; transforms stay finite (checked above)"},
    {"accessor_data/out_of_range_elements_float.gltf", kMinMax},
    {"accessor_data/out_of_range_elements_sint16.gltf", kMinMax},
    {"accessor_data/out_of_range_elements_sint8.gltf", kMinMax},
    {"accessor_data/out_of_range_elements_uint16.gltf", kMinMax},
    {"accessor_data/out_of_range_elements_uint32.gltf", kMinMax},
    {"accessor_data/out_of_range_elements_uint8.gltf", kMinMax},
    {"animation/channel_duplicate_targets.gltf", "two channels on one target make two tracks"},
    {"animation/channel_node_matrix.gltf", "a node given by a matrix is animated through its decomposed transform"},
    {"animation/channel_node_no_morphs.gltf", "a weights channel on a node without morph targets is skipped"},
    {"animation/empty_array.gltf", kEmpty},
    {"animation/sampler_input_format_invalid.gltf", kBadSampler},
    {"animation/sampler_input_no_bounds.gltf", "an input without \"max\" counts 0 toward the animation's length"},
    {"animation/sampler_output_count_invalid.gltf", kBadSampler},
    {"animation/sampler_output_format_invalid.gltf", kBadSampler},
    {"animation/sampler_too_few_cubic_frames.gltf", kBadSampler},
    {"animation_data/invalid_input_values.gltf", "key times are taken as given; each curve sorts its keys"},
    {"animation_data/quaternion_cubic_non_unit_values.gltf", kNonUnit},
    {"animation_data/quaternion_non_unit_values.gltf", kNonUnit},
    {"buffer/empty_array.gltf", kEmpty},
    {"buffer/invalid_uri_data.gltf", kDataUriType},
    {"buffer/invalid_uri_data_mime.gltf", kDataUriType},
    {"buffer_view/empty_array.gltf", kEmpty},
    {"buffer_view/invalid_stride_too_big.gltf", kStride},
    {"buffer_view/invalid_stride_wrong_target.gltf", kStride},
    {"camera/empty_array.gltf", kEmpty},
    {"camera/extra_type.gltf", kCamera},
    {"camera/orthographic_xy.gltf", kCamera},
    {"camera/orthographic_z.gltf", kCamera},
    {"camera/perspective_z.gltf", kCamera},
    {"image/empty_array.gltf", kEmpty},
    {"image/invalid_data_uri_mime_type.gltf", "an image is decoded by its content, whatever type its URI declares"},
    {"image/invalid_image_data.gltf", kUnboundImage},
    {"image/not_found.gltf", kUnboundImage},
    {"image/png_eos.gltf", kUnboundImage},
    {"material/empty_array.gltf", kEmpty},
    {"mesh/accessor_attribute_uint32.gltf", "attribute values of any component type are converted as they are read"},
    {"mesh/accessor_unequal_count.gltf", "attribute elements past the vertex count are not read (fewer fail the surface)"},
    {"mesh/empty_array.gltf", kEmpty},
    {"mesh/invalid_attribute.gltf", kUnknownAttribute},
    {"mesh/invalid_attribute_escaped_name.gltf", kUnknownAttribute},
    {"mesh/invalid_indexed_attribute.gltf", kUnknownAttribute},
    {"mesh/morph_attribute_invalid_count.gltf", kMorph},
    {"mesh/morph_attribute_no_base.gltf", kMorph},
    {"mesh/morph_position_accessor_no_bounds.gltf", kBounds},
    {"mesh/morph_unequal_targets_count.gltf", "each primitive's targets are read on their own"},
    {"mesh/morph_weights_wrong_count.gltf", "default weights past the targets are not used; missing ones are 0"},
    {"mesh/position_accessor_no_bounds.gltf", kBounds},
    {"mesh/unequal_joints.gltf", "only the first joints and weights sets are read"},
    {"mesh/uv.gltf", "materials' texture-coordinate set indices are not followed; surfaces carry the first sets"},
    {"mesh_data/colors_non_clamped.gltf", "vertex colours are not imported"},
    {"mesh_data/index_buffer_oob.gltf", "the import refuses it when the surface is built (\"Invalid index\"), after the steps read here"},
    {"mesh_data/index_buffer_primitive_restart.gltf", "the restart value is an ordinary index when the vertices reach it"},
    {"mesh_data/joints_weights_complex.gltf", "joints past the skin carry weight 0, and weights are used as given"},
    {"mesh_data/normals_tangents_non_unit_invalid_sign.gltf", "normals and tangents are used as given"},
    {"node/empty_array.gltf", kEmpty},
    {"node/empty_children_array.gltf", kEmpty},
    {"node/matrix_indecomposable.gltf", "a matrix is decomposed as far as it goes; the transform stays finite (checked above)"},
    {"node/node_skin_without_skinned_mesh.gltf", kUnusedSkin},
    {"node/node_weights_invalid.gltf", kNodeWeights},
    {"node/rotation_non_unit.gltf", "rotations are normalised when the node transform is made"},
    {"node/skin_with_no_mesh.gltf", kUnusedSkin},
    {"node/weights_with_no_mesh.gltf", kNodeWeights},
    {"root/extensions_non_objects.gltf", "extensions the importer does not support are not read, whatever their form"},
    {"root/extensions_undeclared_wrong_pointer.gltf", "an extension need not be declared to be ignored"},
    {"sampler/empty_array.gltf", kEmpty},
    {"scene/empty_array.gltf", kEmpty},
    {"scene/empty_nodes_array.gltf", kEmpty},
    {"skin/empty_array.gltf", kEmpty},
    {"skin/ibm_invalid_count.gltf", kBindMatrices},
    {"skin/ibm_invalid_format.gltf", kBindMatrices},
    {"skin/no_common_root.gltf", kJoints},
    {"skin/no_joints_in_scene.gltf", kJoints},
    {"skin/skeleton_invalid.gltf", kJoints},
    {"skin_data/invalid_ibm.gltf", "inverse bind matrices are used as given"},
    {"texture/empty_array.gltf", kEmpty},
};

// The codes of the errors the validator's report lists for a file, in order.
std::vector<std::string> report_error_codes(const fs::path& file) {
  // The report lies beside the file, with its name added to the full file name: a.gltf has
  // a.gltf.report.json. If it cannot be opened, the text stays empty and no codes are found.
  std::ifstream in(file.string() + ".report.json");
  std::stringstream text;
  text << in.rdbuf();
  const std::string report = text.str();
  std::vector<std::string> codes;
  // A plain text search in place of a JSON parser. It relies on the report's layout: one space
  // after each colon, and a message's severity after its code.
  for (usize at = report.find("\"code\": \""); at != std::string::npos; at = report.find("\"code\": \"", at + 1)) {
    // The searched text is 9 characters long, so this is the first character of the code itself.
    const usize start = at + 9;
    const usize severity = report.find("\"severity\": ", start);
    // The digit follows the 12 characters of the severity key. Severity 0 is an error; codes of
    // warnings and hints are passed over.
    if (severity == std::string::npos || report[severity + 12] != '0') continue;
    codes.push_back(report.substr(start, report.find('"', start) - start));
  }
  return codes;
}

// The number of errors the validator's report lists for a file.
int report_errors(const fs::path& file) {
  std::ifstream in(file.string() + ".report.json");
  // With -1 for a report that is absent or has no count, such a file is not taken as valid. If the
  // reader accepts it, it needs an entry in kAcceptedInvalid.
  if (!in) return -1;
  std::stringstream text;
  text << in.rdbuf();
  const std::string report = text.str();
  const usize at = report.find("\"numErrors\":");
  if (at == std::string::npos) return -1;
  // The key with its colon is 12 characters long. atoi skips the space and stops at the first
  // character that is no digit, so " 3," gives 3.
  return std::atoi(report.c_str() + at + 12);
}

// One infinite or NaN component is enough to make the whole value not finite.
bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const glm::quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Reads everything the importer reads of a document; returns false when a step refuses it.
bool read_everything(const fs::path& file, std::string& why) {
  // Three kinds of failure refuse a file and fill in the reason: reading or parsing it, its
  // buffers, and its images. Later reads are made for their effect alone, and what they return
  // does not change the answer.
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
  // A reference into parsed, which therefore has to live until the end of the function.
  const Document& doc = parsed->document;

  // Every node transform is finite, whatever the matrix.
  for (const Node& node : doc.nodes) {
    // Checked before the buffers are loaded, so a file that is refused later still has its
    // transforms tested.
    const NodeTransform t = node_transform(node);
    EXPECT_TRUE(finite(t.translation) && finite(t.rotation) && finite(t.scale)) << file;
  }
  for (const Mesh& mesh : doc.meshes) {
    // Extras that cannot be read fail the test itself, through the expectation, and do not count
    // as a refusal.
    if (mesh.extras) {
      EXPECT_TRUE(read_target_names(*mesh.extras)) << file;
    }
  }

  // Moving the chunk out leaves the document untouched, so doc can still be used below. Without a
  // root, buffer files are looked for in the test file's own folder.
  auto buffers = block_on(import_buffers(doc.buffers, std::move(parsed->bin),
                                         BufferSource{file, std::make_shared<FsResourceIo>(), std::nullopt}));
  if (!buffers) {
    why = buffers.error().to_string();
    return false;
  }
  // Image files are located but not opened here, so one that does not exist is no reason to
  // refuse.
  auto images = import_images(doc, *buffers);
  if (!images) {
    why = images.error().to_string();
    return false;
  }

  // Accessor reads may fail on data the validator calls broken, but never read out of bounds.
  for (usize i = 0; i < doc.accessors.size(); ++i) {
    // Each accessor is read both as floats and as unsigned integers, whatever its declared type,
    // so that mismatched combinations are tried too.
    auto values = read_accessor_f32(doc, i, *buffers);
    if (values) {
      // The result is flat: 4 elements of a VEC3 must give 12 floats.
      EXPECT_EQ(values->size(), doc.accessors[i].count * component_count(doc.accessors[i].type)) << file;
    }
    (void)read_accessor_u32(doc, i, *buffers);
  }
  for (const Mesh& mesh : doc.meshes) {
    for (const Primitive& primitive : mesh.primitives) {
      // Stays 0 if there are no positions or they cannot be read. The indices below are then
      // checked against a mesh without vertices.
      usize vertices = 0;
      if (auto position = primitive.find("POSITION")) {
        auto read = read_positions(doc, *position, *buffers);
        if (read) vertices = read->size();
      }
      // The three optional attributes share this loop; the name decides between the normal reader
      // and the texture-coordinate reader.
      for (const char* name : {"NORMAL", "TEXCOORD_0", "TEXCOORD_1"}) {
        if (auto at = primitive.find(name)) {
          (void)(std::string_view(name) == "NORMAL" ? read_normals(doc, *at, *buffers).has_value()
                                                    : read_tex_coords(doc, *at, *buffers).has_value());
        }
      }
      if (auto at = primitive.find("TANGENT")) (void)read_tangents(doc, *at, *buffers);
      if (auto at = primitive.find("JOINTS_0")) (void)read_joints(doc, *at, *buffers);
      if (auto at = primitive.find("WEIGHTS_0")) (void)read_weights(doc, *at, *buffers);
      if (primitive.indices) {
        // The outcome of the check is dropped, so an index past the last vertex does not refuse
        // the file here. That is why mesh_data/index_buffer_oob.gltf is in the accepted list.
        if (auto indices = read_indices(doc, *primitive.indices, *buffers))
          (void)check_indices(*indices, vertices);
      }
      for (const MorphTarget& target : primitive.targets) {
        // Every attribute of a target goes through the same reader, whatever its name.
        for (const Attribute& attribute : target.attributes)
          (void)read_offsets(doc, attribute.accessor, *buffers);
      }
    }
  }
  for (const Skin& skin : doc.skins) {
    if (skin.inverse_bind_matrices) (void)read_matrices(doc, *skin.inverse_bind_matrices, *buffers);
  }
  for (const Animation& animation : doc.animations) {
    // The output is read in all three forms without looking at which channel uses it. At least
    // some of these reads do not fit the data and have to end in an error, not in a crash.
    for (const AnimationSampler& sampler : animation.samplers) {
      (void)read_key_times(doc, sampler.input, *buffers);
      (void)read_vec3_values(doc, sampler.output, *buffers);
      (void)read_rotations(doc, sampler.output, *buffers);
      (void)read_weight_values(doc, sampler.output, *buffers);
    }
  }
  // Says that the file, its buffers and its images were taken; accessor, skin or animation reads
  // may still have failed.
  return true;
}

TEST(GltfCorpus, EveryFileReadsOrFailsCleanly) {
  // The corpus is not required for a test run, so its absence is reported as a skip and not as a
  // failure.
  if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no validator test files at " << kCorpus;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(kCorpus)) {
    const std::string ext = entry.path().extension().string();
    // The ending picks out the models; reports end in .json and are left aside.
    if (entry.is_regular_file() && (ext == ".gltf" || ext == ".glb")) files.push_back(entry.path());
  }
  // Directory iteration has no fixed order; sorting gives each run the same order of messages.
  std::sort(files.begin(), files.end());
  // An incomplete corpus would let the test pass with little checked, so a low count ends it.
  ASSERT_GT(files.size(), 200u);

  usize valid = 0, invalid_refused = 0;
  // The names are collected as well as counted, because the two lists are compared with them after
  // the loop.
  std::set<std::string> refused_valid, accepted_invalid;
  for (const fs::path& file : files) {
    // Forward slashes on every platform, to match the keys of the two maps.
    const std::string name = fs::relative(file, kCorpus).generic_string();
    std::string why;
    const bool accepted = read_everything(file, why);
    const int errors = report_errors(file);
    // The report and the reader each give a verdict. Agreement needs no entry, while each of the
    // two kinds of disagreement has its own list.
    if (errors == 0) {
      ++valid;
      if (!accepted) {
        // Recorded before the check, so an unlisted file also shows up in the summary.
        refused_valid.insert(name);
        EXPECT_TRUE(kRefusedValid.contains(name)) << name << " is valid but was refused: " << why;
      }
    } else if (accepted) {
      accepted_invalid.insert(name);
      // The message names the error codes from the report, which tell which rule the reader let
      // pass.
      EXPECT_TRUE(kAcceptedInvalid.contains(name))
          << name << " is invalid (" << fmt::format("{}", fmt::join(report_error_codes(file), ", "))
          << ") but was accepted";
    } else {
      ++invalid_refused;
    }
  }
  // The opposite direction: an entry is out of date once the reader accepts its file, and this
  // makes it fail instead of staying unnoticed.
  for (const auto& [name, reason] : kRefusedValid) {
    EXPECT_TRUE(refused_valid.contains(name)) << name << " is listed as refused but was accepted";
  }
  // An entry also fails here if its file is gone from the corpus or its report now counts no
  // errors, since neither puts the name in the set.
  for (const auto& [name, reason] : kAcceptedInvalid) {
    EXPECT_TRUE(accepted_invalid.contains(name)) << name << " is listed as accepted but was refused";
  }
  // Printed on success too, as the totals show shifts between the groups that no single check
  // reports.
  std::cout << "[corpus] " << files.size() << " files: " << valid << " valid (" << refused_valid.size()
            << " refused on purpose), " << invalid_refused << " invalid refused, " << accepted_invalid.size()
            << " invalid accepted on purpose\n";
}

// The whole import, textures included (found image files stay unbound without a resource
// manager): every file gives a model or an error.
TEST(GltfCorpus, EveryFileImportsOrFailsWithAnError) {
  if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no validator test files at " << kCorpus;
  std::vector<fs::path> files;
  // Gathers the same files as the test above, in the same sorted order, but without asking for a
  // minimum number.
  for (const auto& entry : fs::recursive_directory_iterator(kCorpus)) {
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (ext == ".gltf" || ext == ".glb")) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  // One reader object serves all files, since it holds nothing that belongs to a single model.
  const auto io = std::make_shared<FsResourceIo>();
  usize imported = 0;
  // Counts by the first part of the message, so that failures with the same cause fall together.
  std::map<std::string, usize> errors;
  for (const fs::path& file : files) {
    const std::string name = fs::relative(file, kCorpus).generic_string();
    // Runs the complete import for each file. A crash or a hang would show here as much as a wrong
    // result.
    auto model = block_on(gltf::load(file, io, std::nullopt, {}, false));
    if (model) {
      ++imported;
      // An imported model must have a scene root, however little the file contains.
      EXPECT_TRUE(model->scene.graph.root().is_some()) << name;
      continue;
    }
    const std::string text = model.error().to_string();
    // Failing is allowed for any file here, but not without a message.
    EXPECT_FALSE(text.empty()) << name;
    // Cuts the text at its first colon: "glTF: /buffers/0: holds 3 bytes, 4 declared" is counted
    // under "glTF". Without a colon find returns npos, and substr then keeps the whole text.
    ++errors[std::string(text.substr(0, text.find(':')))];
    // Printed for information and not a failure: a valid file that does not import is named here
    // unless kRefusedValid already explains it.
    if (report_errors(file) == 0 && !kRefusedValid.contains(name)) {
      std::cout << "[corpus] valid file " << name << " does not import: " << text << "\n";
    }
  }
  // The map keeps the messages sorted, so the output of two runs can be compared line by line.
  std::cout << "[corpus] " << imported << " of " << files.size() << " files import; errors:";
  for (const auto& [text, count] : errors) std::cout << " \"" << text << "\" " << count;
  std::cout << "\n";
}

}  // namespace gltf_corpus_test
