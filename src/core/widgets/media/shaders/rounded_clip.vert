#version 440

layout(location = 0) in vec4 qt_VertexPosition;
layout(location = 1) in vec2 local;
layout(location = 2) in vec3 shape;
layout(location = 3) in vec2 uv;
layout(location = 4) in vec4 color;

layout(location = 0) out vec2 vLocal;
layout(location = 1) out vec3 vShape;
layout(location = 2) out vec2 vUv;
layout(location = 3) out vec4 vColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 uvRect;
};

out gl_PerVertex { vec4 gl_Position; };

void main()
{
    vLocal = local;
    vShape = shape;
    vUv = uv;
    vColor = color * qt_Opacity;
    gl_Position = qt_Matrix * qt_VertexPosition;
}
