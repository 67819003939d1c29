// The export script hosting runs inside Blender for a .blend map: data/scripts/export_blender.py.
#include "varlen-tools/blender_script.hpp"

namespace varlen::tools {

std::string_view blender_export_script() {
  return R"PY(# Exports the open .blend map to a GLB with Blender's bundled glTF exporter, light-baking it first
# unless told not to. Run by `varlen --host-map map.blend`:
#   blender --background map.blend --python export_blender.py -- --out-dir DIR
#           [--bake | --fast-bake] [--bake-workers N] [--no-bake-gpu]
# Writes DIR/<stem>/map_baked.glb (map.glb without a bake) and prints "Exported: <path>". An
# export newer than the .blend file and this script is reused as it is.
import argparse
import os
import sys

import bpy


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


def lightmap_uv(obj):
    uv = obj.data.uv_layers.get("Lightmap")
    if uv is None:
        uv = obj.data.uv_layers.new(name="Lightmap")
    bpy.ops.object.select_all(action="DESELECT")
    obj.select_set(True)
    bpy.context.view_layer.objects.active = obj
    obj.data.uv_layers.active = uv
    bpy.ops.object.mode_set(mode="EDIT")
    bpy.ops.mesh.select_all(action="SELECT")
    bpy.ops.uv.smart_project(island_margin=0.02)
    bpy.ops.object.mode_set(mode="OBJECT")
    return uv


def bake_object(obj, size):
    image = bpy.data.images.new(f"{obj.name}_lightmap", size, size, float_buffer=False)
    nodes_made = []
    for slot in obj.material_slots:
        mat = slot.material
        if mat is None or not mat.use_nodes:
            continue
        node = mat.node_tree.nodes.new("ShaderNodeTexImage")
        node.image = image
        mat.node_tree.nodes.active = node
        nodes_made.append((mat, node))
    if not nodes_made:
        return
    lightmap_uv(obj)
    bpy.ops.object.bake(type="DIFFUSE", pass_filter={"DIRECT", "INDIRECT"}, margin=4)
    # The baked light multiplies the base colour through the lightmap UV set.
    for mat, node in nodes_made:
        tree = mat.node_tree
        uv = tree.nodes.new("ShaderNodeUVMap")
        uv.uv_map = "Lightmap"
        tree.links.new(uv.outputs["UV"], node.inputs["Vector"])
        bsdf = next((n for n in tree.nodes if n.type == "BSDF_PRINCIPLED"), None)
        if bsdf is None:
            continue
        mix = tree.nodes.new("ShaderNodeMixRGB")
        mix.blend_type = "MULTIPLY"
        mix.inputs["Fac"].default_value = 1.0
        base = bsdf.inputs["Base Color"]
        if base.is_linked:
            tree.links.new(base.links[0].from_socket, mix.inputs["Color1"])
        else:
            mix.inputs["Color1"].default_value = base.default_value
        tree.links.new(node.outputs["Color"], mix.inputs["Color2"])
        tree.links.new(mix.outputs["Color"], base)
    image.pack()


def bake(args):
    scene = bpy.context.scene
    scene.render.engine = "CYCLES"
    scene.cycles.samples = 1 if args.fast_bake else 128
    scene.render.threads_mode = "FIXED"
    scene.render.threads = bake_threads(args)
    scene.cycles.device = "CPU" if args.no_bake_gpu else "GPU"
    size = 256 if args.fast_bake else 1024
    for obj in mesh_objects():
        print(f"Baking {obj.name} ({size}x{size}, {scene.cycles.samples} samples)")
        bake_object(obj, size)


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

}  // namespace varlen::tools
