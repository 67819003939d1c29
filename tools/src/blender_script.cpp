// The scripts that run inside Blender: data/scripts/export_blender.py, which hosting runs to turn
// a .blend map into a GLB, and the one the data tool runs to make a .blend map from a GLB.
#include "varlen-tools/blender_script.hpp"

namespace varlen::tools {

// Holds two Python programs as raw string literals and returns each as a view of static storage,
// so a caller never owns or frees the text. The export script goes from an open .blend to a GLB:
// it tries its cached output, bakes light if asked, runs the glTF exporter and then patches the
// written file. The import script goes the other way, from a GLB to a saved .blend. The two meet
// in one convention: a light's glTF range lives in Blender as its custom distance, which the
// import sets and the export writes back, so both sides must change together.
std::string_view blender_export_script() {
  // The text starts right after the bracket, so its first byte is the '#', and it must not contain
  // the closing delimiter. Worked numbers: with 8 GiB available, bake_threads divides by 1.5 GiB
  // (3 << 29) and allows 5 threads, fewer on a smaller CPU. A baked light value of 0.5 is stored
  // as sqrt(0.5 * pi / 2), about 0.886, and anything above 2 / pi clips to 1. In
  // write_light_ranges the JSON chunk is padded with spaces to a multiple of 4, as GLB requires,
  // and the total length is rebuilt as 12 + 8 + text + the untouched remaining chunks.
  return R"PY(# Exports the open .blend map to a GLB with Blender's bundled glTF exporter, light-baking it first
# unless told not to. Run by `varlen --host-map map.blend`:
#   blender --background map.blend --python export_blender.py -- --out-dir DIR
#           [--bake | --fast-bake] [--bake-workers N] [--no-bake-gpu]
# Writes DIR/<stem>/map_baked.glb (map.glb without a bake) and prints "Exported: <path>". An
# export newer than the .blend file and this script is reused as it is.
import argparse
import json
import math
import os
import struct
import sys

import bpy
import numpy

# Blender 3.4's glTF add-on still names numpy.bool, which numpy 1.24 removed.
if "bool" not in vars(numpy):
    numpy.bool = bool


def parse_args():
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    parser = argparse.ArgumentParser(prog="export_blender.py")
    parser.add_argument("--out-dir", required=True)
    parser.add_argument("--bake", action="store_true")
    parser.add_argument("--fast-bake", action="store_true")
    parser.add_argument("--bake-workers", type=int, default=None)
    parser.add_argument("--no-bake-gpu", action="store_true")
    return parser.parse_args(argv)


def available_ram_bytes():
    try:
        with open("/proc/meminfo") as f:
            for line in f:
                if line.startswith("MemAvailable:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 4 << 30


def bake_threads(args):
    if args.bake_workers:
        return max(1, args.bake_workers)
    # About 1.5 GiB of working memory per render thread keeps a large map off swap.
    by_ram = max(1, available_ram_bytes() // (3 << 29))
    return max(1, min(os.cpu_count() or 1, by_ram))


def mesh_objects():
    return [o for o in bpy.context.scene.objects if o.type == "MESH" and o.visible_get()]


def lightmapped(obj):
    # The map convention: a lit mesh carries its lightmap coordinates in its second UV set; the
    # meshes the light skips (volumes, markers, the sky dome) collapse that set to one point
    # (0, 0 in the GLB, which Blender's importer turns into 0, 1).
    layers = obj.data.uv_layers
    if len(layers) < 2 or len(layers[1].data) == 0:
        return False
    coords = numpy.empty(len(layers[1].data) * 2, dtype=numpy.float32)
    layers[1].data.foreach_get("uv", coords)
    coords = coords.reshape(-1, 2)
    return bool(numpy.any(coords.max(axis=0) - coords.min(axis=0) > 0.0))


def lightmap_nodes(material):
    """The image nodes that feed the material's emission: the map shader reads its lightmap there."""
    if material is None or not material.use_nodes:
        return []
    out = []
    for link in material.node_tree.links:
        if link.to_socket.name == "Emission" and link.from_node.type == "TEX_IMAGE":
            out.append(link.from_node)
    return out


def lit_materials(objects):
    seen = []
    for obj in objects:
        for slot in obj.material_slots:
            if slot.material is not None and slot.material not in seen and lightmap_nodes(slot.material):
                seen.append(slot.material)
    return seen


def bake(args):
    scene = bpy.context.scene
    lit = [o for o in mesh_objects() if lightmapped(o)]
    materials = lit_materials(lit)
    if not lit or not materials:
        print("Nothing to bake: no mesh carries lightmap coordinates in its second UV set")
        return
    scene.render.engine = "CYCLES"
    scene.cycles.samples = 1 if args.fast_bake else 128
    # A bake gains nothing from the denoiser, and a Blender built without it fails every render.
    scene.cycles.use_denoising = False
    scene.render.threads_mode = "FIXED"
    scene.render.threads = bake_threads(args)
    scene.cycles.device = "CPU" if args.no_bake_gpu else "GPU"
    if scene.world is None:
        # The sky's light, as the data tool's bake adds it.
        scene.world = bpy.data.worlds.new("sky")
        scene.world.use_nodes = True
        background = scene.world.node_tree.nodes["Background"]
        background.inputs["Color"].default_value = (0.13, 0.15, 0.20, 1.0)
        background.inputs["Strength"].default_value = 1.0 / math.pi  # see the scale below
    # One atlas for the whole map, at the size of the one the materials carry.
    old = lightmap_nodes(materials[0])[0].image
    width, height = (old.size[0], old.size[1]) if old is not None and old.size[0] > 0 else (1024, 1024)
    target = bpy.data.images.new("lightmap_irradiance", width, height, alpha=True, float_buffer=True)
    made = []
    for material in materials:
        node = material.node_tree.nodes.new("ShaderNodeTexImage")
        node.image = target
        material.node_tree.nodes.active = node
        made.append((material, node))
    # Only what the light reaches casts shadows: the sky dome and the volumes would shut it out.
    hidden = [o for o in mesh_objects() if o not in lit and not o.hide_render]
    for obj in hidden:
        obj.hide_render = True
    bpy.ops.object.select_all(action="DESELECT")
    active_uv = {}
    for obj in lit:
        obj.select_set(True)
        active_uv[obj] = obj.data.uv_layers.active_index
        obj.data.uv_layers.active_index = 1
    bpy.context.view_layer.objects.active = lit[0]
    print(f"Baking {len(lit)} meshes into a {width}x{height} lightmap ({scene.cycles.samples} samples, "
          f"{scene.render.threads} threads)")
    try:
        bpy.ops.object.bake(type="DIFFUSE", pass_filter={"DIRECT", "INDIRECT"}, margin=1, use_clear=True)
    finally:
        for obj in hidden:
            obj.hide_render = False
        for obj, index in active_uv.items():
            obj.data.uv_layers.active_index = index
        for material, node in made:
            material.node_tree.nodes.remove(node)
    # Stored as the map shader reads it: x = sqrt(E / 2) per channel, alpha 128 marks a bake.
    # Cycles' diffuse light pass is the irradiance E over pi.
    pixels = numpy.empty(width * height * 4, dtype=numpy.float32)
    target.pixels.foreach_get(pixels)
    pixels = pixels.reshape(-1, 4)
    if not numpy.any(pixels[:, :3] > 0.0):
        raise RuntimeError("the bake gave no light at all (Cycles failed, or the map has no light)")
    pixels[:, :3] = numpy.sqrt(numpy.clip(pixels[:, :3] * (math.pi * 0.5), 0.0, 1.0))
    pixels[:, 3] = 128.0 / 255.0
    baked = bpy.data.images.new("lightmap", width, height, alpha=True)
    baked.pixels.foreach_set(pixels.ravel())
    baked.pack()
    bpy.data.images.remove(target)
    for material in materials:
        for node in lightmap_nodes(material):
            node.image = baked


def write_light_ranges(path):
    """The exporter writes no light range: a light with a custom distance gets it as its range."""
    with open(path, "rb") as f:
        data = f.read()
    length = struct.unpack_from("<I", data, 12)[0]
    doc = json.loads(data[20:20 + length])
    lights = doc.get("extensions", {}).get("KHR_lights_punctual", {}).get("lights", [])
    changed = False
    for node in doc.get("nodes", []):
        index = node.get("extensions", {}).get("KHR_lights_punctual", {}).get("light")
        obj = bpy.data.objects.get(node.get("name", ""))
        if index is None or obj is None or obj.type != "LIGHT" or not obj.data.use_custom_distance:
            continue
        if lights[index].get("type") != "directional":
            lights[index]["range"] = obj.data.cutoff_distance
            changed = True
    if not changed:
        return
    text = json.dumps(doc, separators=(",", ":")).encode()
    text += b" " * (-len(text) % 4)
    rest = data[20 + length:]
    with open(path, "wb") as f:
        f.write(struct.pack("<4sII", b"glTF", 2, 12 + 8 + len(text) + len(rest)))
        f.write(struct.pack("<I4s", len(text), b"JSON"))
        f.write(text)
        f.write(rest)


def main():
    args = parse_args()
    blend = bpy.data.filepath
    if not blend:
        print("export_blender.py: no .blend file is open", file=sys.stderr)
        sys.exit(2)
    stem = os.path.splitext(os.path.basename(blend))[0]
    if stem == "map":
        stem = os.path.basename(os.path.dirname(os.path.abspath(blend))) or stem
    baking = args.bake or args.fast_bake
    folder = os.path.join(args.out_dir, stem)
    os.makedirs(folder, exist_ok=True)
    out = os.path.join(folder, "map_baked.glb" if baking else "map.glb")
    newest_source = max(os.path.getmtime(blend), os.path.getmtime(os.path.abspath(__file__)))
    if os.path.exists(out) and os.path.getmtime(out) > newest_source and not args.fast_bake:
        print(f"Cache hit: {out} is newer than {blend}")
        print(f"Exported: {out}")
        return
    if baking:
        bake(args)
    bpy.ops.export_scene.gltf(filepath=out, export_format="GLB", export_apply=True,
                              export_extras=True, export_lights=True)
    write_light_ranges(out)
    print(f"Exported: {out}")


try:
    main()
except SystemExit:
    raise
except Exception as error:  # a Python error must fail Blender's exit status, not only print
    print(f"export_blender.py: {error}", file=sys.stderr)
    sys.exit(1)
)PY";
}

// Gives the script as text because it is passed to Blender as an expression, not as a file, so it
// cannot rely on __file__ as the export script does. It expects exactly two arguments after "--",
// the GLB and then the .blend, and exits with the usage text otherwise. Both paths are made
// absolute before Blender loads anything. The scene is reset to an empty one before the import,
// since the default scene's objects would otherwise be saved into the map.
std::string_view blender_import_script() {
  // The script reads the GLB a second time for the light ranges: the JSON chunk's length is at
  // byte 12 and its text at byte 20, after the 12-byte file header and the 8-byte chunk header.
  // Nodes are matched to Blender objects by name, and one without a light, a matching object or a
  // range is passed over. Images are packed before the save, so the .blend does not depend on
  // image files beside it; those already packed, or not loaded from a file, are left alone.
  return R"PY(# Makes a .blend map from a GLB map: Blender's glTF importer reads it into an empty scene, the
# images are packed into the file and the scene is saved. Run by `varlen_datagen --blend MAP`:
#   blender --background --factory-startup --python-exit-code 1 --python-expr <this> -- GLB BLEND
import json
import os
import struct
import sys

import bpy
import numpy

# Blender 3.4's glTF add-on still names numpy.bool, which numpy 1.24 removed.
if "bool" not in vars(numpy):
    numpy.bool = bool

argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
if len(argv) != 2:
    sys.exit("usage: blender --background --python-expr <script> -- GLB BLEND")
glb, blend = (os.path.abspath(path) for path in argv)
bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.import_scene.gltf(filepath=glb)
# The importer drops a light's range; it is kept as the light's custom distance, which the export
# script writes back.
with open(glb, "rb") as f:
    data = f.read()
doc = json.loads(data[20:20 + struct.unpack_from("<I", data, 12)[0]])
lights = doc.get("extensions", {}).get("KHR_lights_punctual", {}).get("lights", [])
for node in doc.get("nodes", []):
    index = node.get("extensions", {}).get("KHR_lights_punctual", {}).get("light")
    obj = bpy.data.objects.get(node.get("name", ""))
    if index is not None and obj is not None and obj.type == "LIGHT" and "range" in lights[index]:
        obj.data.use_custom_distance = True
        obj.data.cutoff_distance = lights[index]["range"]
for image in bpy.data.images:
    if image.packed_file is None and image.source == "FILE":
        image.pack()
bpy.ops.wm.save_as_mainfile(filepath=blend)
print(f"Saved: {blend} ({len(bpy.data.objects)} objects, {len(bpy.data.images)} images)")
)PY";
}

}  // namespace varlen::tools
