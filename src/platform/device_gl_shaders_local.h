// Inside the platform layer only: the shader program of the OpenGL device. It does what
// the fixed-function pipeline did: transform, per-vertex lighting, vertex fog and texture
// coordinate generation in the vertex shader; two texture stages, specular add, alpha test
// and fog in the fragment shader. Blending, depth and culling stay with OpenGL's own fixed
// stages. The states that choose what runs (the K_ names, the stage operations, fog and
// lighting switches) are constants defined in front of the source, one program for each
// combination the game uses, so a software rasteriser runs only the code a draw needs;
// colours, matrices, lights and fog distances are uniforms.
#pragma once

// Holds the two halves of one GLSL program, to be joined with a set of K_ definitions before
// compiling. The vertex half turns each vertex into a clip position, lit colours, texture
// coordinates and fog values; the fragment half runs those through the texture stages, then the
// specular add, the alpha test and fog, in that order. Both colours travel smooth and flat, and
// the fragment half picks one pair. K_SPECULAR and uFogParams are read by both halves, so both
// need the same definitions, and an out variable changed in one must be changed in the other.
inline constexpr const char* kDeviceShaderVersion = "#version 330 core\n";

inline constexpr const char* kDeviceVertexShader = R"glsl(layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;   // white when the vertex has none
layout(location = 3) in vec4 aSpecular;  // black when the vertex has none
layout(location = 4) in vec4 aTexCoord0;  // the set stage 0 reads
layout(location = 5) in vec4 aTexCoord1;  // the set stage 1 reads

const int kMaxLights = 16;

const bool kPretransformed = K_PRETRANSFORMED != 0;
uniform vec4 uViewport;     // x, y, width, height in pixels
uniform vec2 uDepthRange;   // viewport MinZ, MaxZ
uniform bool uRemapDepth;   // no clip control: clip z 0..w goes to OpenGL's -w..w
uniform mat4 uWorldView;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;

const bool kLighting = K_LIGHTING != 0;
const bool kNormalize = K_NORMALIZE != 0;
const bool kLocalViewer = K_LOCAL_VIEWER != 0;
// D3DRS_SPECULARENABLE: lit specular, added after the stages.
const bool kSpecular = K_SPECULAR != 0;
uniform vec4 uGlobalAmbient;
uniform vec4 uMaterial[4];      // diffuse, ambient, specular, emissive
uniform float uMaterialPower;
// The same order: 0 material, 1 vertex diffuse, 2 vertex specular.
const ivec4 kMaterialSource = ivec4(K_MATERIAL_SOURCE);
uniform int uLightCount;
uniform int uLightType[kMaxLights];
uniform vec4 uLightDiffuse[kMaxLights];
uniform vec4 uLightSpecular[kMaxLights];
uniform vec4 uLightAmbient[kMaxLights];
uniform vec3 uLightPosition[kMaxLights];     // view space
uniform vec3 uLightDirection[kMaxLights];    // view space, unit, the way the light shines
uniform vec4 uLightAttenuation[kMaxLights];  // a0, a1, a2, range
uniform vec3 uLightSpot[kMaxLights];         // cos(theta / 2), cos(phi / 2), falloff

const int kVertexFog = K_VERTEX_FOG;   // D3DFOG_* computed per vertex, 0 none
const bool kRangeFog = K_RANGE_FOG != 0;
uniform vec3 uFogParams;  // start, end, density

// Per stage: 0 the vertex's set, 1 camera-space normal, 2 camera-space position, 3
// camera-space reflection; the floats in the stage's coordinate set; its
// D3DTSS_TEXTURETRANSFORMFLAGS.
const ivec2 kTexGen = ivec2(K_TEX_GEN);
const ivec2 kTexComponents = ivec2(K_TEX_COMPONENTS);
const ivec2 kTexTransform = ivec2(K_TEX_TRANSFORM);
uniform mat4 uTexMatrix[2];

out vec4 vDiffuse;
flat out vec4 vDiffuseFlat;
out vec4 vSpecular;
flat out vec4 vSpecularFlat;
out vec4 vTexCoord0;  // s, t, unused, q
out vec4 vTexCoord1;
out float vFog;       // 1 unfogged .. 0 all fog colour
out float vEyeDepth;

vec4 MaterialColor(int which) {
  int source = kMaterialSource[which];
  if (source == 1) return aDiffuse;
  if (source == 2) return aSpecular;
  return uMaterial[which];
}

// The coordinate set as four numbers: the first missing component is 1, the rest 0.
vec4 Padded(vec4 raw, int components) {
  if (components == 1) return vec4(raw.x, 1.0, 0.0, 0.0);
  if (components == 2) return vec4(raw.xy, 1.0, 0.0);
  if (components == 3) return vec4(raw.xyz, 1.0);
  return raw;
}

vec4 StageCoord(int stage, vec4 raw, vec3 eye, vec3 normal) {
  int gen = kTexGen[stage];
  vec4 c;
  if (gen == 1) {
    c = vec4(normal, 1.0);
  } else if (gen == 2) {
    c = vec4(eye, 1.0);
  } else if (gen == 3) {
    vec3 incident = kLocalViewer ? normalize(eye) : vec3(0.0, 0.0, 1.0);
    c = vec4(reflect(incident, normal), 1.0);
  } else {
    c = Padded(raw, kTexComponents[stage]);
  }
  int flags = kTexTransform[stage];
  int count = flags & 255;
  if (count == 0) return vec4(c.xy, 0.0, 1.0);
  vec4 r = uTexMatrix[stage] * c;
  float q = 1.0;
  if ((flags & 256) != 0) q = count == 1 ? r.x : count == 2 ? r.y : count == 3 ? r.z : r.w;
  return vec4(r.xy, 0.0, q);
}

void Lighting(vec3 eye, vec3 normal, out vec4 diffuse, out vec4 specular) {
  vec4 md = MaterialColor(0), ma = MaterialColor(1), ms = MaterialColor(2), me = MaterialColor(3);
  vec3 ambient = uGlobalAmbient.rgb;
  vec3 lit = vec3(0.0);
  vec3 shine = vec3(0.0);
  for (int i = 0; i < uLightCount; ++i) {
    vec3 toLight;
    float attenuation = 1.0;
    if (uLightType[i] == 3) {
      toLight = -uLightDirection[i];
    } else {
      vec3 d = uLightPosition[i] - eye;
      float dist = length(d);
      vec4 a = uLightAttenuation[i];
      if (dist > a.w) continue;
      toLight = dist > 0.0 ? d / dist : vec3(0.0);
      float falloff = a.x + a.y * dist + a.z * dist * dist;
      attenuation = falloff > 0.0 ? 1.0 / falloff : 1.0;
      if (uLightType[i] == 2) {
        vec3 spot = uLightSpot[i];
        float rho = dot(uLightDirection[i], -toLight);
        if (rho <= spot.y) continue;
        if (rho <= spot.x) attenuation *= pow((rho - spot.y) / (spot.x - spot.y), spot.z);
      }
    }
    ambient += uLightAmbient[i].rgb * attenuation;
    float ndotl = dot(normal, toLight);
    if (ndotl > 0.0) {
      lit += uLightDiffuse[i].rgb * (ndotl * attenuation);
      if (kSpecular && uMaterialPower > 0.0) {
        vec3 toViewer = kLocalViewer ? normalize(-eye) : vec3(0.0, 0.0, -1.0);
        float ndoth = max(dot(normal, normalize(toViewer + toLight)), 0.0);
        shine += uLightSpecular[i].rgb * (pow(ndoth, uMaterialPower) * attenuation);
      }
    }
  }
  diffuse = clamp(vec4(me.rgb + ma.rgb * ambient + md.rgb * lit, md.a), 0.0, 1.0);
  specular = clamp(vec4(ms.rgb * shine, ms.a), 0.0, 1.0);
}

float VertexFog(vec3 eye) {
  float d = kRangeFog ? length(eye) : eye.z;
  float f = 1.0;
  if (kVertexFog == 3) {
    float span = uFogParams.y - uFogParams.x;
    f = span != 0.0 ? (uFogParams.y - d) / span : (d < uFogParams.y ? 1.0 : 0.0);
  } else if (kVertexFog == 1) {
    f = exp(-uFogParams.z * d);
  } else if (kVertexFog == 2) {
    f = exp(-(uFogParams.z * d) * (uFogParams.z * d));
  }
  return clamp(f, 0.0, 1.0);
}

void main() {
  vec4 diffuse = aDiffuse;
  vec4 specular = aSpecular;
  if (kPretransformed) {
    // Screen pixels whose integer coordinates are pixel centres, depth as given.
    float w = aPosition.w > 0.0 ? 1.0 / aPosition.w : 1.0;
    vec2 ndc = vec2((aPosition.x + 0.5 - uViewport.x) * 2.0 / uViewport.z - 1.0,
                    1.0 - (aPosition.y + 0.5 - uViewport.y) * 2.0 / uViewport.w);
    float span = uDepthRange.y - uDepthRange.x;
    float z = span != 0.0 ? (aPosition.z - uDepthRange.x) / span : 0.0;
    if (uRemapDepth) z = 2.0 * z - 1.0;
    gl_Position = vec4(ndc * w, z * w, w);
    vTexCoord0 = vec4(aTexCoord0.xy, 0.0, 1.0);
    vTexCoord1 = vec4(aTexCoord1.xy, 0.0, 1.0);
    vFog = 1.0;
    vEyeDepth = 0.0;
  } else {
    vec4 eye = uWorldView * vec4(aPosition.xyz, 1.0);
    vec4 clip = uProjection * eye;
    // Integer pixel coordinates are pixel centres: half a pixel right and down of OpenGL's.
    clip.xy += vec2(1.0 / uViewport.z, -1.0 / uViewport.w) * clip.w;
    if (uRemapDepth) clip.z = 2.0 * clip.z - clip.w;
    gl_Position = clip;
    vec3 normal = uNormalMatrix * aNormal;
    if (kNormalize && dot(normal, normal) > 0.0) normal = normalize(normal);
    if (kLighting) Lighting(eye.xyz, normal, diffuse, specular);
    vTexCoord0 = StageCoord(0, aTexCoord0, eye.xyz, normal);
    vTexCoord1 = StageCoord(1, aTexCoord1, eye.xyz, normal);
    vFog = VertexFog(eye.xyz);
    vEyeDepth = kRangeFog ? length(eye.xyz) : eye.z;
  }
  vDiffuse = diffuse;
  vDiffuseFlat = diffuse;
  vSpecular = specular;
  vSpecularFlat = specular;
}
)glsl";

// Stage 0 starts with the diffuse colour as current, and stage 1 receives stage 0's result. A
// colour operation of 1 in stage 0 ends the chain, so stage 1 is skipped whatever its own setting.
// An argument's low four bits choose the source, 16 inverts it and 32 then spreads its alpha: 18
// is one minus the texture, 34 the texture's alpha in all four channels. Alpha operation 1 keeps
// the incoming alpha. Each stage clamps its result, so a sum above 1 or a negative difference is
// cut before the next stage sees it.
inline constexpr const char* kDeviceFragmentShader = R"glsl(in vec4 vDiffuse;
flat in vec4 vDiffuseFlat;
in vec4 vSpecular;
flat in vec4 vSpecularFlat;
in vec4 vTexCoord0;
in vec4 vTexCoord1;
in float vFog;
in float vEyeDepth;
out vec4 fragColor;

uniform sampler2D uTexture0;  // opaque white when the stage has no texture
uniform sampler2D uTexture1;
const ivec2 kColorOp = ivec2(K_COLOR_OP), kColorArg1 = ivec2(K_COLOR_ARG1),
            kColorArg2 = ivec2(K_COLOR_ARG2);  // D3DTOP_* and D3DTA_* per stage
const ivec2 kAlphaOp = ivec2(K_ALPHA_OP), kAlphaArg1 = ivec2(K_ALPHA_ARG1),
            kAlphaArg2 = ivec2(K_ALPHA_ARG2);
uniform vec4 uTextureFactor;
const bool kFlatShading = K_FLAT_SHADING != 0;
const bool kSpecular = K_SPECULAR != 0;
const int kAlphaFunc = K_ALPHA_FUNC;  // D3DCMP_*; always when the test is off
uniform float uAlphaRef;  // 0..255
const int kFogMode = K_FOG_MODE;     // 0 none, 1 the vertex's factor, else D3DFOG_* + 1 per pixel
uniform vec3 uFogParams;  // start, end, density
uniform vec3 uFogColor;

vec4 Argument(int arg, vec4 current, vec4 diffuse, vec4 specular, vec4 tex) {
  int which = arg & 15;
  vec4 v = which == 0 ? diffuse
         : which == 2 ? tex
         : which == 3 ? uTextureFactor
         : which == 4 ? specular
                      : current;
  if ((arg & 16) != 0) v = 1.0 - v;
  if ((arg & 32) != 0) v = vec4(v.a);
  return v;
}

vec4 Combine(int op, vec4 a, vec4 b, vec4 current, vec4 diffuse, vec4 tex) {
  if (op == 2) return a;
  if (op == 3) return b;
  if (op == 4) return a * b;
  if (op == 5) return 2.0 * a * b;
  if (op == 6) return 4.0 * a * b;
  if (op == 7) return a + b;
  if (op == 8) return a + b - 0.5;
  if (op == 9) return 2.0 * (a + b - 0.5);
  if (op == 10) return a - b;
  if (op == 11) return a + b - a * b;
  if (op == 12) return mix(b, a, diffuse.a);
  if (op == 13) return mix(b, a, tex.a);
  if (op == 14) return mix(b, a, uTextureFactor.a);
  if (op == 15) return a + b * (1.0 - tex.a);
  if (op == 16) return mix(b, a, current.a);
  return current;
}

vec4 Stage(int i, vec4 current, vec4 diffuse, vec4 specular, vec4 tex) {
  vec4 color = Combine(kColorOp[i], Argument(kColorArg1[i], current, diffuse, specular, tex),
                       Argument(kColorArg2[i], current, diffuse, specular, tex), current, diffuse, tex);
  float alpha = current.a;
  if (kAlphaOp[i] != 1)
    alpha = Combine(kAlphaOp[i], Argument(kAlphaArg1[i], current, diffuse, specular, tex),
                    Argument(kAlphaArg2[i], current, diffuse, specular, tex), current, diffuse, tex).a;
  return clamp(vec4(color.rgb, alpha), 0.0, 1.0);
}

bool AlphaPasses(float alpha) {
  float a = floor(alpha * 255.0 + 0.5);
  if (kAlphaFunc == 1) return false;
  if (kAlphaFunc == 2) return a < uAlphaRef;
  if (kAlphaFunc == 3) return a == uAlphaRef;
  if (kAlphaFunc == 4) return a <= uAlphaRef;
  if (kAlphaFunc == 5) return a > uAlphaRef;
  if (kAlphaFunc == 6) return a != uAlphaRef;
  if (kAlphaFunc == 7) return a >= uAlphaRef;
  return true;
}

float PixelFog(int mode, float d) {
  if (mode == 3) {
    float span = uFogParams.y - uFogParams.x;
    return span != 0.0 ? (uFogParams.y - d) / span : (d < uFogParams.y ? 1.0 : 0.0);
  }
  if (mode == 1) return exp(-uFogParams.z * d);
  return exp(-(uFogParams.z * d) * (uFogParams.z * d));
}

void main() {
  vec4 diffuse = kFlatShading ? vDiffuseFlat : vDiffuse;
  vec4 specular = kFlatShading ? vSpecularFlat : vSpecular;
  vec4 current = diffuse;
  if (kColorOp[0] != 1) {
    current = Stage(0, current, diffuse, specular, texture(uTexture0, vTexCoord0.xy / vTexCoord0.w));
    if (kColorOp[1] != 1)
      current = Stage(1, current, diffuse, specular, texture(uTexture1, vTexCoord1.xy / vTexCoord1.w));
  }
  if (kSpecular) current.rgb = min(current.rgb + specular.rgb, vec3(1.0));
  if (!AlphaPasses(current.a)) discard;
  if (kFogMode != 0) {
    float f = kFogMode == 1 ? vFog : clamp(PixelFog(kFogMode - 1, vEyeDepth), 0.0, 1.0);
    current.rgb = mix(uFogColor, current.rgb, f);
  }
  fragColor = current;
}
)glsl";
