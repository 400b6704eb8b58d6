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

// Inside the shape every pixel is covered: only the colour.
void main()
{
    fragColor = vColor;
}
