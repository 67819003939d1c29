(
    name: "Saved",
    passes: [
        (
            name: "Forward",
            draw_parameters: (
                cull_face: Some(Back),
                color_write: (
                    red: true,
                    green: true,
                    blue: true,
                    alpha: true,
                ),
                depth_write: true,
                stencil_test: None,
                depth_test: Some(Less),
                blend: None,
                stencil_op: (
                    fail: Keep,
                    zfail: Keep,
                    zpass: Keep,
                    write_mask: 4294967295,
                ),
                scissor_box: None,
            ),
            vertex_shader: "\nlayout(location = 0) in vec3 vertexPosition;\nvoid main() { gl_Position = vec4(vertexPosition, 1.0); }\n",
            vertex_shader_line: 10,
            fragment_shader: "\nout vec4 FragColor;\nvoid main() { FragColor = vec4(\"q\\\\\'é\", 1.0); /* \"quoted\" */ }\n",
            fragment_shader_line: 14,
        ),
        (
            name: "GBuffer",
            draw_parameters: (
                cull_face: Some(Back),
                color_write: (
                    red: true,
                    green: true,
                    blue: true,
                    alpha: true,
                ),
                depth_write: true,
                stencil_test: None,
                depth_test: Some(Less),
                blend: None,
                stencil_op: (
                    fail: Keep,
                    zfail: Keep,
                    zpass: Keep,
                    write_mask: 4294967295,
                ),
                scissor_box: None,
            ),
            vertex_shader: "void main() {}",
            vertex_shader_line: 18,
            fragment_shader: "void main()\n{\n\tdiscard;\n}\n",
            fragment_shader_line: 18,
        ),
    ],
    resources: [
        (
            name: "diffuseTexture",
            kind: Texture(
                kind: Sampler2D,
                fallback: White,
            ),
            binding: 0,
        ),
        (
            name: "properties",
            kind: PropertyGroup([
                (
                    name: "tint",
                    kind: Color(
                        r: 255,
                        g: 128,
                        b: 0,
                        a: 255,
                    ),
                ),
            ]),
            binding: 1,
        ),
    ],
    disabled_passes: [
        "DirectionalShadow",
    ],
)