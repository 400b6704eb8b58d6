#version 440

layout(location = 0) in vec2 vLocal;
layout(location = 1) in vec3 vShape;
layout(location = 2) in vec2 vUv;
layout(location = 3) in vec4 vColor;

layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 uvRect;
};
layout(binding = 1) uniform sampler2D source;

// How much of this pixel the rounded rectangle covers: its signed distance
// (half width, half height, corner radius in vShape) over the size of one
// pixel, so the edge fades across exactly one pixel at any scale.
float coverage()
{
    vec2 halfSize = vShape.xy;
    float radius = vShape.z;
    vec2 q = abs(vLocal) - halfSize + vec2(radius);
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
    float pixel = max(length(vec2(dFdx(d), dFdy(d))), 1e-4);
    return clamp(0.5 - d / pixel, 0.0, 1.0);
}

void main()
{
    // The fringe outside the item samples the picture's edge, never a
    // neighbour in a texture atlas.
    vec2 at = uvRect.xy + clamp(vUv, 0.0, 1.0) * uvRect.zw;
    fragColor = texture(source, at) * (qt_Opacity * coverage());
}
