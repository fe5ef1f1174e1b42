// The device on OpenGL 3.3 core through libepoxy. The game draws into a back buffer of its
// own (a framebuffer object with the chosen colour format and a 16-bit depth buffer), so
// destination alpha, depth precision and the back-buffer size are the device's and not the
// window system's; Present scales that buffer onto the window.
#include "platform/device_gl_local.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/device_gl_shaders_local.h"
#include "platform/device_state_local.h"
#include "platform/sdl_window_local.h"
#include "platform/system.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "platform/window_manager_local.h"

using namespace device_internal;

namespace {

// Stages whose operations the fragment shader carries out.
constexpr std::uint32_t kShaderStages = 2;
// Texture unit for uploads, so they never disturb what the stages have bound.
constexpr GLenum kUploadUnit = GL_TEXTURE0 + 7;
// Draws a software rasteriser is handed at a time: a mission's frame of 50 to 200 draws
// goes in a few parts. In LEVEL302 and LEVEL401 at 1024 x 768 this gave 8 to 19 % more
// frames a second for about a tenth more CPU per frame.
constexpr int kSoftwareFlushDraws = 20;

// Bits of an attachment of the framebuffer bound to GL_FRAMEBUFFER; -1 where the driver
// cannot say (a window's buffer it does not have, for one).
GLint AttachmentBits(GLenum attachment, GLenum which) {
  GLint bits = -1;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, which, &bits);
  return glGetError() == GL_NO_ERROR ? bits : -1;
}

// The OpenGL context. It is current on a hidden window of its own and only moves to the
// game's window to present, so device objects can be released whatever has become of
// that window.
class GLContext {
 public:
  static std::shared_ptr<GLContext> Create(HRESULT& hr) {
    // Video and the OpenGL library stay loaded for the rest of the process once a device
    // has run: unloading them would unload the OpenGL driver, losing what the driver keeps
    // for the process, only to load it again for the next device.
    static bool videoUp = false;
    if (!videoUp)
      videoUp = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
    if (!videoUp) {
      DebugOutput(std::string("OpenGL device: ") + SDL_GetError() + "\n");
      hr = D3DERR_NOTAVAILABLE;
      return nullptr;
    }
    auto gl = std::shared_ptr<GLContext>(new GLContext);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    // At least the game's 16 bits of depth, for frames drawn straight into the window.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    gl->hidden_ = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (gl->hidden_) gl->context_ = SDL_GL_CreateContext(gl->hidden_);
    if (!gl->context_) {
      DebugOutput(std::string("OpenGL device: ") + SDL_GetError() + "\n");
      hr = D3DERR_NOTAVAILABLE;
      return nullptr;
    }
    if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 33) {
      DebugOutput("OpenGL device: OpenGL 3.3 core is not available\n");
      hr = D3DERR_NOTAVAILABLE;
      return nullptr;
    }
    hr = S_OK;
    return gl;
  }

  ~GLContext() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (hidden_) SDL_DestroyWindow(hidden_);
  }

  // Once the context has presented on the game's window it stays there: every move between
  // drawables makes the driver set up the window's buffers again (a software rasteriser
  // gives up and maps its shared image anew, a round trip to the X server each frame).
  // Destroying a window leaves no context current, and the next call goes to the hidden
  // window.
  void MakeCurrent() {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (SDL_GL_GetCurrentContext() == context_ && (window == hidden_ || window == shown_))
      return;
    shown_ = nullptr;
    SDL_GL_MakeCurrent(hidden_, context_);
  }
  // The driver reads the window's size when the context moves onto it: a window whose
  // drawable size changed is left and entered again.
  bool MakeCurrentOn(SDL_Window* window) {
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    const bool same = width == shownWidth_ && height == shownHeight_;
    if (SDL_GL_GetCurrentContext() == context_ && SDL_GL_GetCurrentWindow() == window) {
      if (same) return true;
      SDL_GL_MakeCurrent(hidden_, context_);
    }
    if (SDL_GL_MakeCurrent(window, context_) != 0) return false;
    shown_ = window;
    shownWidth_ = width, shownHeight_ = height;
    return true;
  }

 private:
  GLContext() = default;
  SDL_Window* hidden_ = nullptr;
  SDL_Window* shown_ = nullptr;  // the window presented on last, while still current
  int shownWidth_ = 0, shownHeight_ = 0;  // its drawable's size then
  SDL_GLContext context_ = nullptr;
};

struct GLTextureFormat {
  GLenum format, type;
  bool opaque;  // no alpha in the texels: alpha reads as 1
  // Storage as small as the format's bits, so a 16-bit texture costs half a 32-bit one.
  GLenum internal;
};

GLTextureFormat TextureFormatOf(std::uint32_t format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
      return {GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false, GL_RGBA8};
    case D3DFMT_X8R8G8B8:
      return {GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, true, GL_RGBA8};
    case D3DFMT_R5G6B5:
      return {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, true, GL_RGB565};
    case D3DFMT_X1R5G5B5:
      return {GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, true, GL_RGB5_A1};
    case D3DFMT_A1R5G5B5:
      return {GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, GL_RGB5_A1};
    default:
      return {GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, GL_RGBA4};  // A4R4G4B4
  }
}

class GLTexture final : public MemoryTexture {
 public:
  GLTexture(std::shared_ptr<GLContext> gl, std::uint32_t id, std::uint64_t device,
            std::uint32_t pool, std::uint32_t usage, std::uint32_t format, std::uint32_t width,
            std::uint32_t height, std::uint32_t levels)
      : MemoryTexture(id, device, pool, usage, format, width, height, levels), gl_(std::move(gl)) {
    GLTextureFormat f = TextureFormatOf(format);
    glGenTextures(1, &name_);
    glActiveTexture(kUploadUnit);
    glBindTexture(GL_TEXTURE_2D, name_);
    // Every level starts as the zeros of the memory copy. A driver without the format's
    // own storage gets 8 bits per channel, which hold every format's values exactly.
    glGetError();
    for (GLenum internal : {f.internal, GLenum(GL_RGBA8)}) {
      for (std::uint32_t level = 0; level < levels; ++level)
        glTexImage2D(GL_TEXTURE_2D, GLint(level), GLint(internal), GLsizei(LevelWidth(level)),
                     GLsizei(LevelHeight(level)), 0, f.format, f.type, LevelBytes(level).data());
      if (glGetError() == GL_NO_ERROR) break;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
    if (f.opaque) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    // OpenGL keeps the texels; the memory copy comes back only while a level is locked.
    for (std::uint32_t level = 0; level < levels; ++level) DropLevelBytes(level);
  }
  ~GLTexture() override {
    gl_->MakeCurrent();
    glDeleteTextures(1, &name_);
  }
  GLuint name() const { return name_; }

 protected:
  void Upload(std::uint32_t level) override {
    gl_->MakeCurrent();
    GLTextureFormat f = TextureFormatOf(format());
    glActiveTexture(kUploadUnit);
    glBindTexture(GL_TEXTURE_2D, name_);
    glTexSubImage2D(GL_TEXTURE_2D, GLint(level), 0, 0, GLsizei(LevelWidth(level)),
                    GLsizei(LevelHeight(level)), f.format, f.type, LevelBytes(level).data());
    DropLevelBytes(level);
  }
  void Download(std::uint32_t level, std::span<std::byte> texels) override {
    gl_->MakeCurrent();
    GLTextureFormat f = TextureFormatOf(format());
    glActiveTexture(kUploadUnit);
    glBindTexture(GL_TEXTURE_2D, name_);
    // Every format's values come back exactly from 8 bits per channel.
    glGetTexImage(GL_TEXTURE_2D, GLint(level), f.format, f.type, texels.data());
  }

 private:
  std::shared_ptr<GLContext> gl_;
  GLuint name_ = 0;
};

// Vertex and index buffers alike; uploads go through the copy-write target so they never
// disturb the vertex array's bindings.
template <class Base>
class GLBuffer final : public Base {
 public:
  template <class... Args>
  explicit GLBuffer(std::shared_ptr<GLContext> gl, Args... args)
      : Base(args...), gl_(std::move(gl)) {
    usage_ = (this->Usage() & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    glGenBuffers(1, &name_);
    glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
    glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(this->Length()), this->bytes().data(), usage_);
  }
  ~GLBuffer() override {
    gl_->MakeCurrent();
    glDeleteBuffers(1, &name_);
  }
  GLuint name() const { return name_; }

 protected:
  void Upload(std::uint32_t offset, std::uint32_t size, bool discard) override {
    if (size == 0 && !discard) return;
    gl_->MakeCurrent();
    glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
    // Every write gives the buffer fresh storage, so draws of this frame that still read the
    // old storage never hold it up (a software rasteriser would stop the whole frame for
    // it). A discarding write leaves everything else undefined: only the bytes written
    // travel. Any other write fills the new storage from the memory copy, which holds all of
    // the buffer.
    if (discard) {
      glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(this->Length()), nullptr, usage_);
      glBufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(offset), GLsizeiptr(size),
                      this->bytes().data() + offset);
    } else {
      glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(this->Length()), this->bytes().data(), usage_);
    }
    if (++writes_ == 1) DropStaticVertices();
  }
  void Download(std::span<std::byte> bytes) override {
    gl_->MakeCurrent();
    glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
    glGetBufferSubData(GL_COPY_WRITE_BUFFER, 0, GLsizeiptr(bytes.size()), bytes.data());
  }

 private:
  // The vertices of a static buffer (the meshes) are mostly written once: after that first
  // write OpenGL keeps the only copy, read back when the buffer is locked again. A buffer
  // written again (a scrolling land or sky layer, every frame) keeps its memory copy from
  // then on, so it is read back once only. Dynamic buffers are rewritten whole from their
  // memory copy many times a frame, and the draw checks read the indices, so those keep
  // theirs.
  void DropStaticVertices() {
    if constexpr (std::is_base_of_v<VertexBuffer, Base>)
      if (usage_ == GL_STATIC_DRAW) this->DropBytes();
  }

  std::shared_ptr<GLContext> gl_;
  GLuint name_ = 0;
  GLenum usage_ = GL_STATIC_DRAW;
  int writes_ = 0;
};

using GLVertexBuffer = GLBuffer<MemoryVertexBuffer>;
using GLIndexBuffer = GLBuffer<MemoryIndexBuffer>;

GLenum CompareFunction(std::uint32_t cmp) {
  constexpr GLenum kFunctions[] = {GL_NEVER,   GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                   GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return cmp < std::size(kFunctions) ? kFunctions[cmp] : GL_ALWAYS;
}

GLenum BlendFactor(std::uint32_t blend) {
  constexpr GLenum kFactors[] = {GL_ONE,
                                 GL_ZERO,
                                 GL_ONE,
                                 GL_SRC_COLOR,
                                 GL_ONE_MINUS_SRC_COLOR,
                                 GL_SRC_ALPHA,
                                 GL_ONE_MINUS_SRC_ALPHA,
                                 GL_DST_ALPHA,
                                 GL_ONE_MINUS_DST_ALPHA,
                                 GL_DST_COLOR,
                                 GL_ONE_MINUS_DST_COLOR,
                                 GL_SRC_ALPHA_SATURATE};
  return blend < std::size(kFactors) ? kFactors[blend] : GL_ONE;
}

GLenum BlendEquation(std::uint32_t op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT:
      return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
      return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
      return GL_MIN;
    case D3DBLENDOP_MAX:
      return GL_MAX;
    default:
      return GL_FUNC_ADD;
  }
}

GLenum AddressMode(std::uint32_t mode) {
  switch (mode) {
    case D3DTADDRESS_MIRROR:
      return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
      return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
      return GL_CLAMP_TO_BORDER;
    default:
      return GL_REPEAT;
  }
}

GLenum MinFilter(std::uint32_t min, std::uint32_t mip) {
  bool linear = min >= D3DTEXF_LINEAR;
  if (mip == D3DTEXF_NONE) return linear ? GL_LINEAR : GL_NEAREST;
  if (mip == D3DTEXF_POINT) return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

GLenum PrimitiveMode(std::uint32_t type) {
  switch (type) {
    case D3DPT_POINTLIST:
      return GL_POINTS;
    case D3DPT_LINELIST:
      return GL_LINES;
    case D3DPT_LINESTRIP:
      return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP:
      return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN:
      return GL_TRIANGLE_FAN;
    default:
      return GL_TRIANGLES;
  }
}

std::array<float, 4> ColorOf(std::uint32_t argb) {
  return {float(argb >> 16 & 0xFF) / 255.0f, float(argb >> 8 & 0xFF) / 255.0f,
          float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f};
}

// Inverse transpose of the upper 3 × 3 of m (row vectors), as normals need it; zero when
// the matrix is singular.
std::array<float, 9> NormalMatrix(const Matrix& m) {
  double a = m.m[0][0], b = m.m[0][1], c = m.m[0][2];
  double d = m.m[1][0], e = m.m[1][1], f = m.m[1][2];
  double g = m.m[2][0], h = m.m[2][1], i = m.m[2][2];
  double cof[9] = {e * i - f * h, f * g - d * i, d * h - e * g, c * h - b * i, a * i - c * g,
                   b * g - a * h, b * f - c * e, c * d - a * f, a * e - b * d};
  double det = a * cof[0] + b * cof[1] + c * cof[2];
  std::array<float, 9> r{};
  if (det == 0.0 || !std::isfinite(det)) return r;
  // The transpose of the inverse is the cofactor matrix over the determinant.
  for (int k = 0; k < 9; ++k) r[k] = float(cof[k] / det);
  return r;
}

struct Uniforms {
  GLint viewport, depthRange, remapDepth, worldView, projection, normalMatrix;
  GLint globalAmbient, material, materialPower, lightCount, lightType, lightDiffuse,
      lightSpecular, lightAmbient, lightPosition, lightDirection, lightAttenuation, lightSpot;
  GLint fogParams, texMatrix;
  GLint texture0, texture1, textureFactor, alphaRef, fogColor;
};

// The states a program is compiled for, as the K_ constants of the shaders. Two states
// that pick the same code give the same key, so the game's few combinations stay few
// programs.
enum KeyField : std::uint32_t {
  kKeyPretransformed, kKeyLighting, kKeyNormalize, kKeyLocalViewer, kKeySpecular,
  kKeyFlatShading, kKeyAlphaFunc, kKeyVertexFog, kKeyFogMode, kKeyRangeFog,
  kKeyMaterialSource, kKeyTexGen = kKeyMaterialSource + 4, kKeyTexComponents = kKeyTexGen + 2,
  kKeyTexTransform = kKeyTexComponents + 2, kKeyColorOp = kKeyTexTransform + 2,
  kKeyColorArg1 = kKeyColorOp + 2, kKeyColorArg2 = kKeyColorArg1 + 2,
  kKeyAlphaOp = kKeyColorArg2 + 2, kKeyAlphaArg1 = kKeyAlphaOp + 2,
  kKeyAlphaArg2 = kKeyAlphaArg1 + 2, kKeyFieldCount = kKeyAlphaArg2 + 2
};
using ProgramKey = std::array<std::int32_t, kKeyFieldCount>;

// The constants' names and how many key fields each takes.
struct KeyConstant {
  const char* name;
  std::uint32_t field, count;
};
constexpr KeyConstant kKeyConstants[] = {
    {"K_PRETRANSFORMED", kKeyPretransformed, 1}, {"K_LIGHTING", kKeyLighting, 1},
    {"K_NORMALIZE", kKeyNormalize, 1},           {"K_LOCAL_VIEWER", kKeyLocalViewer, 1},
    {"K_SPECULAR", kKeySpecular, 1},             {"K_FLAT_SHADING", kKeyFlatShading, 1},
    {"K_ALPHA_FUNC", kKeyAlphaFunc, 1},          {"K_VERTEX_FOG", kKeyVertexFog, 1},
    {"K_FOG_MODE", kKeyFogMode, 1},              {"K_RANGE_FOG", kKeyRangeFog, 1},
    {"K_MATERIAL_SOURCE", kKeyMaterialSource, 4}, {"K_TEX_GEN", kKeyTexGen, 2},
    {"K_TEX_COMPONENTS", kKeyTexComponents, 2},  {"K_TEX_TRANSFORM", kKeyTexTransform, 2},
    {"K_COLOR_OP", kKeyColorOp, 2},              {"K_COLOR_ARG1", kKeyColorArg1, 2},
    {"K_COLOR_ARG2", kKeyColorArg2, 2},          {"K_ALPHA_OP", kKeyAlphaOp, 2},
    {"K_ALPHA_ARG1", kKeyAlphaArg1, 2},          {"K_ALPHA_ARG2", kKeyAlphaArg2, 2},
};

std::string KeyDefines(const ProgramKey& key) {
  std::string text;
  for (const KeyConstant& c : kKeyConstants) {
    text += "#define ";
    text += c.name;
    for (std::uint32_t i = 0; i < c.count; ++i) {
      text += i ? ", " : " ";
      text += std::to_string(key[c.field + i]);
    }
    text += '\n';
  }
  return text;
}

// One compiled combination: the program and where its uniforms are (-1 for any the
// compiler found unused).
struct Program {
  GLuint name = 0;
  Uniforms u{};
};

class GLDevice final : public StateDevice<Device> {
 public:
  explicit GLDevice(SDL_Window* screen) : screen_(screen) {}

  ~GLDevice() override {
    ReleaseBindings();
    if (!gl_) return;
    gl_->MakeCurrent();
    DeleteTargets();
    for (auto& [key, program] : programs_) glDeleteProgram(program.name);
    glDeleteVertexArrays(1, &vao_);
    glDeleteSamplers(GLsizei(samplers_.size()), samplers_.data());
    glDeleteTextures(1, &white_);
  }

  HRESULT Init(const PresentParameters& parameters, const GLDeviceOptions& options) {
    HRESULT hr = S_OK;
    gl_ = GLContext::Create(hr);
    if (!gl_) return hr;
    if (screen_) {
      // The context has to be able to draw on the game's window too.
      bool usable = gl_->MakeCurrentOn(screen_);
      gl_->MakeCurrent();
      if (!usable) {
        DebugOutput(std::string("OpenGL device: ") + SDL_GetError() + "\n");
        return D3DERR_NOTAVAILABLE;
      }
    }
    remapDepth_ = true;
    if (options.useClipControl &&
        (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control"))) {
      glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
      remapDepth_ = false;
    }
    // Clockwise on screen is the front, and flat shading takes a triangle's first vertex.
    glFrontFace(GL_CW);
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenSamplers(GLsizei(samplers_.size()), samplers_.data());
    for (std::uint32_t stage = 0; stage < kShaderStages; ++stage)
      glBindSampler(stage, samplers_[stage]);
    const std::uint32_t white = 0xFFFFFFFF;
    glGenTextures(1, &white_);
    glActiveTexture(kUploadUnit);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);

    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    caps_.maxTextureWidth = caps_.maxTextureHeight = std::uint32_t(maxTexture);
    caps_.maxTextureBlendStages = caps_.maxSimultaneousTextures = kShaderStages;
    caps_.maxActiveLights = kMaxLights;
    caps_.presentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    auto glText = [](GLenum name) {
      const GLubyte* text = glGetString(name);
      return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
    };
    caps_.adapterVendor = glText(GL_VENDOR);
    caps_.adapterRenderer = glText(GL_RENDERER);
    caps_.driverVersion = glText(GL_VERSION);
    flushEvery_ = IsSoftwareRasteriser(caps_.adapterRenderer) ? kSoftwareFlushDraws : 0;

    PresentParameters resolved = parameters;
    if (HRESULT reset = DoReset(resolved); FAILED(reset)) return reset;
    Start(resolved, caps_);
    // The program of the device's first states proves the shaders build here.
    if (!UseProgram(KeyOf(LayoutOf(state_.fvf)))) return D3DERR_NOTAVAILABLE;
    if (glGetError() != GL_NO_ERROR) return D3DERR_NOTAVAILABLE;
    return S_OK;
  }

 protected:
  bool ScreenAvailable() override {
    // Only a full-screen game loses its screen: when it is minimised or hidden (the
    // player switched away from it).
    if (!screen_ || parameters_.windowed) return true;
    return !(SDL_GetWindowFlags(screen_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN));
  }

  HRESULT DoClear(std::uint32_t flags, std::uint32_t color, float z) override {
    gl_->MakeCurrent();
    const D3DVIEWPORT8& v = state_.viewport;
    glEnable(GL_SCISSOR_TEST);
    glScissor(GLint(v.X), GLint(parameters_.backBufferHeight - v.Y - v.Height), GLsizei(v.Width),
              GLsizei(v.Height));
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET) {
      auto c = ColorOf(color);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glClearColor(c[0], c[1], c[2], c[3]);
      bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
      glDepthMask(GL_TRUE);
      glClearDepth(z);
      bits |= GL_DEPTH_BUFFER_BIT;
    }
    glClear(bits);
    glDisable(GL_SCISSOR_TEST);
    // The write masks follow the render states again at the next draw.
    dirty_ |= kDirtyRenderStates;
    return S_OK;
  }

  HRESULT DoDraw(const DrawRequest& request) override {
    gl_->MakeCurrent();
    if (!Sync()) return S_OK;  // no program for these states: nothing is drawn
    GLenum mode = PrimitiveMode(request.type);
    if (!request.indexed) {
      glDrawArrays(mode, GLint(request.startVertex), GLsizei(request.vertexCount));
    } else {
      auto* indices = static_cast<MemoryIndexBuffer*>(state_.indices.get());
      std::uintptr_t offset = std::uintptr_t(request.startIndex) * indices->IndexSize();
      glDrawElementsBaseVertex(mode, GLsizei(request.vertexCount),
                               indices->IndexSize() == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                               reinterpret_cast<const void*>(offset), GLint(state_.baseVertexIndex));
    }
    // A software rasteriser starts on a frame only when it is handed over: handed over in
    // parts, the rasteriser threads draw the first draws while the rest are set up.
    if (flushEvery_ > 0 && ++drawsSinceFlush_ >= flushEvery_) {
      glFlush();
      drawsSinceFlush_ = 0;
    }
    return S_OK;
  }

  HRESULT DoPresent() override {
    gl_->MakeCurrent();
    if (!screen_) {
      glFlush();
      return S_OK;
    }
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(screen_, &width, &height);
    bool same = std::uint32_t(width) == parameters_.backBufferWidth &&
                std::uint32_t(height) == parameters_.backBufferHeight;
    // A frame drawn into the window while it changed size is lost when the driver takes
    // the new size: the window keeps its last picture until a frame is drawn at that size.
    if (direct_ && !same) {
      direct_ = false;
      BindTarget();
      return S_OK;
    }
    if (!gl_->MakeCurrentOn(screen_)) return E_FAIL;
    // Interval one waits for the display, in a window too; the default waits in full
    // screen only; immediate never waits. Waiting is adaptive where the driver offers it
    // (a frame that missed the display's refresh is shown at once rather than a whole
    // refresh later).
    const std::uint32_t asked = parameters_.presentationInterval;
    const int interval = asked == D3DPRESENT_INTERVAL_ONE ||
                                 (asked == D3DPRESENT_INTERVAL_DEFAULT && !parameters_.windowed)
                             ? 1
                             : 0;
    if (interval != swapInterval_) {
      if (interval == 0 || SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(interval);
      swapInterval_ = interval;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // A picture of another shape keeps its own, centred between black bars. Only the bars
    // are cleared: a software rasteriser pays for every pixel it touches.
    GLint x0 = 0, y0 = 0, x1 = width, y1 = height;
    glClearColor(0, 0, 0, 1);
    if (!same && !direct_) {
      const double bw = parameters_.backBufferWidth, bh = parameters_.backBufferHeight;
      const double scale = std::min(width / bw, height / bh);
      const GLint w = GLint(std::lround(bw * scale)), h = GLint(std::lround(bh * scale));
      x0 = (width - w) / 2, y0 = (height - h) / 2, x1 = x0 + w, y1 = y0 + h;
      glEnable(GL_SCISSOR_TEST);
      const GLint bars[4][4] = {{0, 0, width, y0}, {0, y1, width, height - y1},
                                {0, y0, x0, y1 - y0}, {x1, y0, width - x1, y1 - y0}};
      for (const auto& bar : bars) {
        if (bar[2] <= 0 || bar[3] <= 0) continue;
        glScissor(bar[0], bar[1], bar[2], bar[3]);
        glClear(GL_COLOR_BUFFER_BIT);
      }
      glDisable(GL_SCISSOR_TEST);
    }
    if (!direct_)
      glBlitFramebuffer(0, 0, GLint(parameters_.backBufferWidth),
                        GLint(parameters_.backBufferHeight), x0, y0, x1, y1, GL_COLOR_BUFFER_BIT,
                        same ? GL_NEAREST : GL_LINEAR);
    // The window is opaque whatever the back buffer's alpha says: its alpha is cleared to
    // one when the window has an alpha channel at all.
    if (WindowHasAlpha()) {
      glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    // The frame is drawn before the swap is timed: with a software rasteriser the drawing
    // happens in the swap, and the frame limiter must not take it for the display's wait.
    glFinish();
    drawsSinceFlush_ = 0;
    const double swapStart = SystemClock().Now();
    SDL_GL_SwapWindow(screen_);
    presentWait_ = SystemClock().Now() - swapStart;
    gl_->MakeCurrent();
    direct_ = same && WindowTakesTheFrame();
    BindTarget();
    dirty_ |= kDirtyRenderStates;
    return S_OK;
  }

  HRESULT DoReset(PresentParameters& p) override {
    gl_->MakeCurrent();
    if (p.backBufferFormat == D3DFMT_UNKNOWN) p.backBufferFormat = D3DFMT_X8R8G8B8;
    if (p.enableAutoDepthStencil && p.autoDepthStencilFormat != D3DFMT_D16)
      return D3DERR_INVALIDCALL;
    if (!p.windowed && (p.backBufferWidth == 0 || p.backBufferHeight == 0))
      return D3DERR_INVALIDCALL;
    // The window's size is read once it has left or entered full screen.
    if (screen_ && FAILED(SetScreenMode(p))) return D3DERR_INVALIDCALL;
    if (screen_ && p.windowed && (p.backBufferWidth == 0 || p.backBufferHeight == 0)) {
      int width = 0, height = 0;
      SDL_GL_GetDrawableSize(screen_, &width, &height);
      if (p.backBufferWidth == 0) p.backBufferWidth = std::uint32_t(width);
      if (p.backBufferHeight == 0) p.backBufferHeight = std::uint32_t(height);
    }
    if (p.backBufferWidth == 0 || p.backBufferHeight == 0 ||
        p.backBufferWidth > caps_.maxTextureWidth || p.backBufferHeight > caps_.maxTextureHeight)
      return D3DERR_INVALIDCALL;
    return BuildTargets(p);
  }

  std::shared_ptr<MemoryTexture> MakeTexture(std::uint32_t id, std::uint32_t pool,
                                             std::uint32_t usage, std::uint32_t format,
                                             std::uint32_t width, std::uint32_t height,
                                             std::uint32_t levels) override {
    gl_->MakeCurrent();
    return std::make_shared<GLTexture>(gl_, id, serial(), pool, usage, format, width, height,
                                       levels);
  }

  std::shared_ptr<MemoryVertexBuffer> MakeVertexBuffer(std::uint32_t id, std::uint32_t pool,
                                                       std::uint32_t usage, std::uint32_t length,
                                                       std::uint32_t fvf) override {
    gl_->MakeCurrent();
    return std::make_shared<GLVertexBuffer>(gl_, id, serial(), pool, usage, length, fvf);
  }

  std::shared_ptr<MemoryIndexBuffer> MakeIndexBuffer(std::uint32_t id, std::uint32_t pool,
                                                     std::uint32_t usage, std::uint32_t length,
                                                     std::uint32_t format) override {
    gl_->MakeCurrent();
    return std::make_shared<GLIndexBuffer>(gl_, id, serial(), pool, usage, length, format);
  }

  HRESULT ReadBackBuffer(const SurfaceRect& r, std::uint32_t* argb) override {
    gl_->MakeCurrent();
    int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<std::uint32_t> rows(std::size_t(w) * h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, Target());
    glReadBuffer(direct_ ? GL_BACK : GL_COLOR_ATTACHMENT0);
    glReadPixels(r.left, GLint(parameters_.backBufferHeight) - r.bottom, w, h, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
    // OpenGL's rows run bottom up.
    for (int y = 0; y < h; ++y)
      std::memcpy(argb + std::size_t(y) * w, rows.data() + std::size_t(h - 1 - y) * w,
                  std::size_t(w) * 4);
    return glGetError() == GL_NO_ERROR ? S_OK : E_FAIL;
  }

  HRESULT WriteBackBuffer(const SurfaceRect& r, const std::uint32_t* argb) override {
    gl_->MakeCurrent();
    int w = r.right - r.left, h = r.bottom - r.top;
    GLuint texture = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glActiveTexture(kUploadUnit);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, Target());
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The uploaded rows run top down, so the copy turns them over.
    GLint top = GLint(parameters_.backBufferHeight) - r.top;
    glBlitFramebuffer(0, 0, w, h, r.left, top, r.right, top - h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    BindTarget();
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
    dirty_ |= kDirtyRenderStates;
    return glGetError() == GL_NO_ERROR ? S_OK : E_FAIL;
  }

 private:
  // Where the frame is drawn: into the window's own back buffer when that gives the same
  // picture, else into the device's targets, which Present copies into the window. The
  // copy is a whole pass over the screen's pixels, a fifth of a mission's pixel work under
  // a software rasteriser.
  GLuint Target() const { return direct_ ? 0 : fbo_; }
  void BindTarget() { glBindFramebuffer(GL_FRAMEBUFFER, Target()); }

  // Just after presenting, with the game's window current at the back buffer's size:
  // whether the window's back buffer holds what the targets would, 8 bits a colour, the
  // alpha where the format keeps one (blending may read it back), and depth of the
  // targets' precision where the device has a depth buffer.
  bool WindowTakesTheFrame() {
    if (SDL_GL_GetCurrentWindow() != screen_) return false;
    bool alpha = false;
    switch (parameters_.backBufferFormat) {
      case D3DFMT_A8R8G8B8: alpha = true; break;
      case D3DFMT_X8R8G8B8:
      case D3DFMT_R8G8B8: break;
      default: return false;
    }
    const WindowBits& bits = ScreenBits();
    const bool colour = bits.red == 8 && bits.green == 8 && bits.blue == 8 && (!alpha || bits.alpha == 8);
    const bool depth = !parameters_.enableAutoDepthStencil || bits.depth == depthBits_;
    return colour && depth;
  }

  // With the game's window current: whether its pixels have alpha. A driver that cannot
  // say gets the clear, as before.
  bool WindowHasAlpha() { return ScreenBits().alpha != 0; }

  // The bits of the game window's buffers, asked once with the window current (they are
  // the context's and stay as they are); -1 where the driver cannot say.
  struct WindowBits {
    GLint red, green, blue, alpha, depth;
  };
  const WindowBits& ScreenBits() {
    if (!screenBits_) {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      screenBits_ = WindowBits{AttachmentBits(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE),
                               AttachmentBits(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE),
                               AttachmentBits(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE),
                               AttachmentBits(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE),
                               AttachmentBits(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE)};
    }
    return *screenBits_;
  }

  HRESULT SetScreenMode(const PresentParameters& p) {
    bool fullScreen = (SDL_GetWindowFlags(screen_) & SDL_WINDOW_FULLSCREEN) != 0;
    if (p.windowed) {
      if (fullScreen && SDL_SetWindowFullscreen(screen_, 0) != 0) return E_FAIL;
      if (covering_) UncoverScreen();
      return S_OK;
    }
    if (!WindowSystemTakesFullScreen(screen_)) return CoverScreen();
    // The back buffer is scaled over the desktop: the monitor keeps its own mode.
    if (SDL_SetWindowFullscreen(screen_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
      DebugOutput(std::string("OpenGL device: full screen: ") + SDL_GetError() + "\n");
      return E_FAIL;
    }
    return S_OK;
  }

  // Where nothing would put the window in full screen, it becomes a borderless window over
  // the whole of its screen, which is what full screen looks like there. Its windowed place
  // and size are kept for the way back.
  HRESULT CoverScreen() {
    const int display = SDL_GetWindowDisplayIndex(screen_);
    SDL_Rect bounds{};
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) {
      DebugOutput(std::string("OpenGL device: full screen: ") + SDL_GetError() + "\n");
      return E_FAIL;
    }
    if (!covering_) {
      SDL_GetWindowPosition(screen_, &windowedPlace_.x, &windowedPlace_.y);
      SDL_GetWindowSize(screen_, &windowedPlace_.w, &windowedPlace_.h);
      covering_ = true;
    }
    SDL_SetWindowBordered(screen_, SDL_FALSE);
    SDL_SetWindowPosition(screen_, bounds.x, bounds.y);
    SDL_SetWindowSize(screen_, bounds.w, bounds.h);
    SDL_RaiseWindow(screen_);
    return S_OK;
  }

  void UncoverScreen() {
    covering_ = false;
    SDL_SetWindowBordered(screen_, SDL_TRUE);
    SDL_SetWindowSize(screen_, windowedPlace_.w, windowedPlace_.h);
    SDL_SetWindowPosition(screen_, windowedPlace_.x, windowedPlace_.y);
  }

  void DeleteTargets() {
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(1, &color_);
    glDeleteRenderbuffers(1, &depth_);
    fbo_ = color_ = depth_ = 0;
  }

  // The frames after a reset start in the targets: the window takes them once a frame has
  // been presented at its new size.
  HRESULT BuildTargets(const PresentParameters& p) {
    direct_ = false;
    // The targets' depth has the precision of the windows' (the context's, which drivers
    // give at least the 16 bits asked for), so a frame is the same picture in either.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const GLint bits = AttachmentBits(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE);
    depthBits_ = bits >= 32 ? 32 : bits >= 24 ? 24 : 16;
    const GLenum depthFormat = depthBits_ == 32   ? GL_DEPTH_COMPONENT32
                               : depthBits_ == 24 ? GL_DEPTH_COMPONENT24
                                                  : GL_DEPTH_COMPONENT16;
    GLenum wanted = 0, fallback = 0;
    switch (p.backBufferFormat) {
      case D3DFMT_A8R8G8B8:
        wanted = fallback = GL_RGBA8;
        break;
      case D3DFMT_X8R8G8B8:
      case D3DFMT_R8G8B8:
        wanted = fallback = GL_RGB8;
        break;
      case D3DFMT_R5G6B5:
        wanted = GL_RGB565, fallback = GL_RGB8;
        break;
      case D3DFMT_X1R5G5B5:
        wanted = GL_RGB5, fallback = GL_RGB8;
        break;
      case D3DFMT_A1R5G5B5:
        wanted = GL_RGB5_A1, fallback = GL_RGBA8;
        break;
      default:
        return D3DERR_INVALIDCALL;
    }
    for (GLenum internal : {wanted, fallback}) {
      DeleteTargets();
      glGenFramebuffers(1, &fbo_);
      glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
      glGenRenderbuffers(1, &color_);
      glBindRenderbuffer(GL_RENDERBUFFER, color_);
      glRenderbufferStorage(GL_RENDERBUFFER, internal, GLsizei(p.backBufferWidth),
                            GLsizei(p.backBufferHeight));
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
      if (p.enableAutoDepthStencil) {
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, GLsizei(p.backBufferWidth),
                              GLsizei(p.backBufferHeight));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
      }
      if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        glGetError();  // a refused 16-bit colour format leaves its error behind
        return S_OK;
      }
    }
    DeleteTargets();
    return D3DERR_OUTOFVIDEOMEMORY;
  }

  // Makes the program for the key current, building it the first time; false when it
  // does not build (that is reported once, and its draws draw nothing).
  bool UseProgram(const ProgramKey& key) {
    auto found = programs_.find(key);
    if (found == programs_.end()) found = programs_.emplace(key, BuildProgram(key)).first;
    const Program& program = found->second;
    if (!program.name) return false;
    if (program.name != current_) {
      glUseProgram(program.name);
      current_ = program.name;
      u_ = program.u;
    }
    return true;
  }

  Program BuildProgram(const ProgramKey& key) {
    const std::string defines = KeyDefines(key);
    auto compile = [&](GLenum kind, const char* body) {
      GLuint shader = glCreateShader(kind);
      const char* sources[] = {kDeviceShaderVersion, defines.c_str(), body};
      glShaderSource(shader, 3, sources, nullptr);
      glCompileShader(shader);
      GLint ok = 0;
      glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
      if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        DebugOutput(std::string("OpenGL device: shader: ") + log + "\n");
      }
      return shader;
    };
    GLuint vertex = compile(GL_VERTEX_SHADER, kDeviceVertexShader);
    GLuint fragment = compile(GL_FRAGMENT_SHADER, kDeviceFragmentShader);
    Program program;
    GLuint name = glCreateProgram();
    glAttachShader(name, vertex);
    glAttachShader(name, fragment);
    glLinkProgram(name);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(name, GL_LINK_STATUS, &linked);
    if (!linked) {
      char log[2048] = {};
      glGetProgramInfoLog(name, sizeof log, nullptr, log);
      DebugOutput(std::string("OpenGL device: program: ") + log + "\n");
      glDeleteProgram(name);
      return program;
    }
    program.name = name;
    auto at = [&](const char* uniform) { return glGetUniformLocation(name, uniform); };
    Uniforms& u = program.u;
    u.viewport = at("uViewport");
    u.depthRange = at("uDepthRange");
    u.remapDepth = at("uRemapDepth");
    u.worldView = at("uWorldView");
    u.projection = at("uProjection");
    u.normalMatrix = at("uNormalMatrix");
    u.globalAmbient = at("uGlobalAmbient");
    u.material = at("uMaterial");
    u.materialPower = at("uMaterialPower");
    u.lightCount = at("uLightCount");
    u.lightType = at("uLightType");
    u.lightDiffuse = at("uLightDiffuse");
    u.lightSpecular = at("uLightSpecular");
    u.lightAmbient = at("uLightAmbient");
    u.lightPosition = at("uLightPosition");
    u.lightDirection = at("uLightDirection");
    u.lightAttenuation = at("uLightAttenuation");
    u.lightSpot = at("uLightSpot");
    u.fogParams = at("uFogParams");
    u.texMatrix = at("uTexMatrix");
    u.texture0 = at("uTexture0");
    u.texture1 = at("uTexture1");
    u.textureFactor = at("uTextureFactor");
    u.alphaRef = at("uAlphaRef");
    u.fogColor = at("uFogColor");
    glUseProgram(name);
    glUniform1i(u.texture0, 0);
    glUniform1i(u.texture1, 1);
    current_ = name;
    u_ = u;
    return program;
  }

  // The program key of the current states for vertices of this layout.
  ProgramKey KeyOf(const VertexLayout& layout) const {
    ProgramKey k{};
    const bool pre = layout.pretransformed;
    k[kKeyPretransformed] = pre;
    const bool specular = rs(D3DRS_SPECULARENABLE) != 0;
    k[kKeySpecular] = specular;
    k[kKeyFlatShading] = rs(D3DRS_SHADEMODE) == D3DSHADE_FLAT;
    const std::uint32_t func = rs(D3DRS_ALPHAFUNC);
    k[kKeyAlphaFunc] = rs(D3DRS_ALPHATESTENABLE) && func >= D3DCMP_NEVER && func < D3DCMP_ALWAYS
                           ? std::int32_t(func)
                           : std::int32_t(D3DCMP_ALWAYS);
    // Fog: per pixel when the table mode asks for it, else per vertex; never on vertices
    // already in screen space.
    const std::uint32_t table = rs(D3DRS_FOGTABLEMODE), vertex = rs(D3DRS_FOGVERTEXMODE);
    const bool fog = rs(D3DRS_FOGENABLE) && !pre && (table != D3DFOG_NONE || vertex != D3DFOG_NONE);
    k[kKeyVertexFog] = fog && table == D3DFOG_NONE ? std::int32_t(vertex) : 0;
    k[kKeyFogMode] = !fog ? 0 : table == D3DFOG_NONE ? 1 : std::int32_t(table) + 1;

    bool reflection = false;
    for (std::uint32_t stage = 0; stage < kShaderStages; ++stage) {
      const StageStates& s = state_.stageStates[stage];
      const bool off = s[D3DTSS_COLOROP] == D3DTOP_DISABLE ||
                       (stage > 0 && state_.stageStates[0][D3DTSS_COLOROP] == D3DTOP_DISABLE);
      k[kKeyColorOp + stage] = off ? std::int32_t(D3DTOP_DISABLE) : std::int32_t(s[D3DTSS_COLOROP]);
      if (off) continue;
      k[kKeyColorArg1 + stage] = std::int32_t(s[D3DTSS_COLORARG1]);
      k[kKeyColorArg2 + stage] = std::int32_t(s[D3DTSS_COLORARG2]);
      k[kKeyAlphaOp + stage] = std::int32_t(s[D3DTSS_ALPHAOP]);
      if (s[D3DTSS_ALPHAOP] != D3DTOP_DISABLE) {
        k[kKeyAlphaArg1 + stage] = std::int32_t(s[D3DTSS_ALPHAARG1]);
        k[kKeyAlphaArg2 + stage] = std::int32_t(s[D3DTSS_ALPHAARG2]);
      }
      if (pre) continue;
      const std::uint32_t index = s[D3DTSS_TEXCOORDINDEX];
      const std::uint32_t set = index & 0xFFFF;
      k[kKeyTexGen + stage] = std::int32_t(index >> 16 & 3);
      k[kKeyTexComponents + stage] = set < layout.texSets ? layout.texComponents[set] : 2;
      k[kKeyTexTransform + stage] =
          std::int32_t(s[D3DTSS_TEXTURETRANSFORMFLAGS] & (255 | D3DTTFF_PROJECTED));
      reflection = reflection || k[kKeyTexGen + stage] == 3;
    }
    if (pre) return k;

    const bool lighting = rs(D3DRS_LIGHTING) != 0;
    k[kKeyLighting] = lighting;
    k[kKeyNormalize] = rs(D3DRS_NORMALIZENORMALS) != 0;
    k[kKeyRangeFog] = fog && rs(D3DRS_RANGEFOGENABLE) != 0;
    k[kKeyLocalViewer] = rs(D3DRS_LOCALVIEWER) != 0 && ((lighting && specular) || reflection);
    if (lighting) {
      // With vertex colours on, a material colour may come from the vertex instead, when
      // the vertex has that colour.
      auto source = [&](std::uint32_t state) {
        std::uint32_t from = rs(state);
        if (!rs(D3DRS_COLORVERTEX)) return 0;
        if (from == D3DMCS_COLOR1 && layout.diffuse >= 0) return 1;
        if (from == D3DMCS_COLOR2 && layout.specular >= 0) return 2;
        return 0;
      };
      k[kKeyMaterialSource + 0] = source(D3DRS_DIFFUSEMATERIALSOURCE);
      k[kKeyMaterialSource + 1] = source(D3DRS_AMBIENTMATERIALSOURCE);
      k[kKeyMaterialSource + 2] = source(D3DRS_SPECULARMATERIALSOURCE);
      k[kKeyMaterialSource + 3] = source(D3DRS_EMISSIVEMATERIALSOURCE);
    }
    return k;
  }

  // Brings OpenGL and the program's uniforms up to the device states that changed; false
  // when the states have no program.
  bool Sync() {
    layout_ = LayoutOf(state_.fvf);
    if (dirty_ & (kDirtyRenderStates | kDirtyStageStates | kDirtyVertexInput)) {
      const GLuint before = current_;
      if (!UseProgram(KeyOf(layout_))) return false;
      // Another program holds the uniforms it was last given.
      if (current_ != before) dirty_ = kDirtyAll;
    }
    std::uint32_t d = dirty_;
    dirty_ = 0;
    if (d & (kDirtyRenderStates | kDirtyVertexInput)) SyncRenderStates();
    if (d & (kDirtyRenderStates | kDirtyVertexInput | kDirtyMaterial)) SyncMaterial();
    if (d & kDirtyViewport) SyncViewport();
    if (d & (kDirtyTransforms | kDirtyViewport | kDirtyStageStates | kDirtyVertexInput))
      SyncTransforms();
    if (d & (kDirtyTransforms | kDirtyLights)) SyncLights();
    if (d & (kDirtyStageStates | kDirtyTextures)) SyncStages();
    if (d & (kDirtyVertexInput | kDirtyStageStates)) SyncVertexInput();
    return true;
  }

  std::uint32_t rs(std::uint32_t state) const { return state_.renderStates[state]; }

  void SyncRenderStates() {
    if (rs(D3DRS_ZENABLE) != D3DZB_FALSE)
      glEnable(GL_DEPTH_TEST);
    else
      glDisable(GL_DEPTH_TEST);
    glDepthMask(rs(D3DRS_ZWRITEENABLE) ? GL_TRUE : GL_FALSE);
    glDepthFunc(CompareFunction(rs(D3DRS_ZFUNC)));
    if (rs(D3DRS_ALPHABLENDENABLE)) {
      glEnable(GL_BLEND);
      std::uint32_t src = rs(D3DRS_SRCBLEND), dst = rs(D3DRS_DESTBLEND);
      if (src == D3DBLEND_BOTHSRCALPHA)
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      else if (src == D3DBLEND_BOTHINVSRCALPHA)
        glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
      else
        glBlendFunc(BlendFactor(src), BlendFactor(dst));
      glBlendEquation(BlendEquation(rs(D3DRS_BLENDOP)));
    } else {
      glDisable(GL_BLEND);
    }
    switch (rs(D3DRS_CULLMODE)) {
      case D3DCULL_CW:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
      case D3DCULL_CCW:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
      default:
        glDisable(GL_CULL_FACE);
        break;
    }
    glPolygonMode(GL_FRONT_AND_BACK, rs(D3DRS_FILLMODE) == D3DFILL_POINT       ? GL_POINT
                                     : rs(D3DRS_FILLMODE) == D3DFILL_WIREFRAME ? GL_LINE
                                                                               : GL_FILL);
    if (rs(D3DRS_DITHERENABLE))
      glEnable(GL_DITHER);
    else
      glDisable(GL_DITHER);
    std::uint32_t mask = rs(D3DRS_COLORWRITEENABLE);
    glColorMask(mask & 1 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE,
                mask & 4 ? GL_TRUE : GL_FALSE, mask & 8 ? GL_TRUE : GL_FALSE);
    float pointSize = DwordToFloat(rs(D3DRS_POINTSIZE));
    glPointSize(std::isfinite(pointSize) && pointSize >= 1.0f ? pointSize : 1.0f);

    const Uniforms& u = u_;
    auto ambient = ColorOf(rs(D3DRS_AMBIENT));
    glUniform4fv(u.globalAmbient, 1, ambient.data());
    auto factor = ColorOf(rs(D3DRS_TEXTUREFACTOR));
    glUniform4fv(u.textureFactor, 1, factor.data());
    glUniform1f(u.alphaRef, float(rs(D3DRS_ALPHAREF) & 0xFF));
    glUniform3f(u.fogParams, DwordToFloat(rs(D3DRS_FOGSTART)), DwordToFloat(rs(D3DRS_FOGEND)),
                DwordToFloat(rs(D3DRS_FOGDENSITY)));
    auto fogColor = ColorOf(rs(D3DRS_FOGCOLOR));
    glUniform3f(u.fogColor, fogColor[0], fogColor[1], fogColor[2]);
  }

  void SyncMaterial() {
    const D3DMATERIAL8& m = state_.material;
    const float colors[16] = {m.Diffuse.r,  m.Diffuse.g,  m.Diffuse.b,  m.Diffuse.a,
                              m.Ambient.r,  m.Ambient.g,  m.Ambient.b,  m.Ambient.a,
                              m.Specular.r, m.Specular.g, m.Specular.b, m.Specular.a,
                              m.Emissive.r, m.Emissive.g, m.Emissive.b, m.Emissive.a};
    glUniform4fv(u_.material, 4, colors);
    glUniform1f(u_.materialPower, m.Power);
  }

  void SyncViewport() {
    const D3DVIEWPORT8& v = state_.viewport;
    glViewport(GLint(v.X), GLint(parameters_.backBufferHeight - v.Y - v.Height), GLsizei(v.Width),
               GLsizei(v.Height));
    glDepthRange(v.MinZ, v.MaxZ);
    glUniform4f(u_.viewport, float(v.X), float(v.Y), float(v.Width), float(v.Height));
    glUniform2f(u_.depthRange, v.MinZ, v.MaxZ);
    glUniform1i(u_.remapDepth, remapDepth_);
  }

  void SyncTransforms() {
    // Row-vector matrices read as column-major are the transposes OpenGL's column vectors
    // need, so they go up as they are.
    Matrix worldView = state_.transforms[kWorldSlot] * state_.transforms[kViewSlot];
    glUniformMatrix4fv(u_.worldView, 1, GL_FALSE, &worldView.m[0][0]);
    glUniformMatrix4fv(u_.projection, 1, GL_FALSE, &state_.transforms[kProjectionSlot].m[0][0]);
    auto normal = NormalMatrix(worldView);
    glUniformMatrix3fv(u_.normalMatrix, 1, GL_FALSE, normal.data());
    float matrices[32];
    for (std::uint32_t stage = 0; stage < kShaderStages; ++stage)
      std::memcpy(matrices + 16 * stage, &state_.transforms[kTexture0Slot + stage].m[0][0], 64);
    glUniformMatrix4fv(u_.texMatrix, 2, GL_FALSE, matrices);
  }

  void SyncLights() {
    const Matrix& view = state_.transforms[kViewSlot];
    GLint types[kMaxLights] = {};
    float diffuse[4 * kMaxLights], specular[4 * kMaxLights], ambient[4 * kMaxLights];
    float position[3 * kMaxLights], direction[3 * kMaxLights], attenuation[4 * kMaxLights],
        spot[3 * kMaxLights];
    int count = 0;
    for (std::uint32_t i = 0; i < kMaxLights; ++i) {
      if (!state_.lightSet[i] || !state_.lightEnabled[i]) continue;
      const D3DLIGHT8& l = state_.lights[i];
      types[count] = GLint(l.Type);
      const D3DCOLORVALUE* colors[3] = {&l.Diffuse, &l.Specular, &l.Ambient};
      float* targets[3] = {diffuse, specular, ambient};
      for (int k = 0; k < 3; ++k) {
        targets[k][4 * count + 0] = colors[k]->r;
        targets[k][4 * count + 1] = colors[k]->g;
        targets[k][4 * count + 2] = colors[k]->b;
        targets[k][4 * count + 3] = colors[k]->a;
      }
      Vector3 p = Vec3TransformCoord(l.Position, view);
      Vector3 dir = Vec3Normalize(Vec3TransformNormal(l.Direction, view));
      std::memcpy(position + 3 * count, &p, 12);
      std::memcpy(direction + 3 * count, &dir, 12);
      attenuation[4 * count + 0] = l.Attenuation0;
      attenuation[4 * count + 1] = l.Attenuation1;
      attenuation[4 * count + 2] = l.Attenuation2;
      attenuation[4 * count + 3] = l.Range;
      spot[3 * count + 0] = std::cos(l.Theta * 0.5f);
      spot[3 * count + 1] = std::cos(l.Phi * 0.5f);
      spot[3 * count + 2] = l.Falloff;
      ++count;
    }
    glUniform1i(u_.lightCount, count);
    if (count == 0) return;
    glUniform1iv(u_.lightType, count, types);
    glUniform4fv(u_.lightDiffuse, count, diffuse);
    glUniform4fv(u_.lightSpecular, count, specular);
    glUniform4fv(u_.lightAmbient, count, ambient);
    glUniform3fv(u_.lightPosition, count, position);
    glUniform3fv(u_.lightDirection, count, direction);
    glUniform4fv(u_.lightAttenuation, count, attenuation);
    glUniform3fv(u_.lightSpot, count, spot);
  }

  void SyncStages() {
    for (std::uint32_t stage = 0; stage < kShaderStages; ++stage) {
      const StageStates& s = state_.stageStates[stage];
      GLuint sampler = samplers_[stage];
      glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                          s[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
      glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                          MinFilter(s[D3DTSS_MINFILTER], s[D3DTSS_MIPFILTER]));
      glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, AddressMode(s[D3DTSS_ADDRESSU]));
      glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, AddressMode(s[D3DTSS_ADDRESSV]));
      auto border = ColorOf(s[D3DTSS_BORDERCOLOR]);
      glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border.data());
      float bias = DwordToFloat(s[D3DTSS_MIPMAPLODBIAS]);
      glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, std::isfinite(bias) ? bias : 0.0f);
      glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(s[D3DTSS_MAXMIPLEVEL]));
      glActiveTexture(GL_TEXTURE0 + stage);
      auto* texture = static_cast<GLTexture*>(state_.textures[stage].get());
      glBindTexture(GL_TEXTURE_2D, texture ? texture->name() : white_);
    }
  }

  void SyncVertexInput() {
    auto* stream = static_cast<GLVertexBuffer*>(state_.stream.get());
    glBindBuffer(GL_ARRAY_BUFFER, stream ? stream->name() : 0);
    auto* indices = dynamic_cast<GLIndexBuffer*>(state_.indices.get());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices ? indices->name() : 0);
    GLsizei stride = GLsizei(state_.stride);
    auto at = [](int offset) { return reinterpret_cast<const void*>(std::uintptr_t(offset)); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, layout_.pretransformed ? 4 : 3, GL_FLOAT, GL_FALSE, stride, at(0));
    auto optional = [&](GLuint index, int offset, GLint size, GLenum type, GLboolean normalized,
                        std::array<float, 4> absent) {
      if (offset >= 0) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, type, normalized, stride, at(offset));
      } else {
        glDisableVertexAttribArray(index);
        glVertexAttrib4fv(index, absent.data());
      }
    };
    optional(1, layout_.normal, 3, GL_FLOAT, GL_FALSE, {0, 0, 0, 0});
    optional(2, layout_.diffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, {1, 1, 1, 1});
    optional(3, layout_.specular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, {0, 0, 0, 0});
    for (std::uint32_t stage = 0; stage < kShaderStages; ++stage) {
      std::uint32_t set = state_.stageStates[stage][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
      bool present = set < layout_.texSets;
      optional(4 + stage, present ? layout_.texOffset[set] : -1,
               present ? layout_.texComponents[set] : 2, GL_FLOAT, GL_FALSE, {0, 0, 0, 1});
    }
  }

  SDL_Window* screen_;
  std::shared_ptr<GLContext> gl_;
  std::map<ProgramKey, Program> programs_;
  GLuint current_ = 0;  // the program in use
  GLuint vao_ = 0, fbo_ = 0, color_ = 0, depth_ = 0, white_ = 0;
  std::array<GLuint, kShaderStages> samplers_{};
  bool remapDepth_ = true;
  int swapInterval_ = -1;
  // Full screen drawn by a window laid over the screen, and where that window was before.
  bool covering_ = false;
  SDL_Rect windowedPlace_{};
  std::optional<WindowBits> screenBits_;  // not asked yet while empty
  bool direct_ = false;   // this frame is drawn straight into the window
  int flushEvery_ = 0;    // draws handed to a software rasteriser at a time; 0 the whole frame
  int drawsSinceFlush_ = 0;
  GLint depthBits_ = 16;  // of the targets' depth buffer
  Uniforms u_{};
  VertexLayout layout_;
};

std::unique_ptr<Device> Create(SDL_Window* screen, const PresentParameters& parameters,
                               const GLDeviceOptions& options, HRESULT* result) {
  auto device = std::make_unique<GLDevice>(screen);
  HRESULT hr = device->Init(parameters, options);
  if (result) *result = hr;
  if (FAILED(hr)) return nullptr;
  return device;
}

}  // namespace

std::unique_ptr<Device> CreateOffscreenGLDevice(const PresentParameters& parameters,
                                                const GLDeviceOptions& options, HRESULT* result) {
  return Create(nullptr, parameters, options, result);
}

std::unique_ptr<Device> CreateOffscreenGLDevice(const PresentParameters& parameters,
                                                HRESULT* result) {
  return Create(nullptr, parameters, GLDeviceOptions{}, result);
}

std::unique_ptr<Device> CreateGLDevice(Window& window, const PresentParameters& parameters,
                                       HRESULT* result) {
  if (window.IsHeadless()) {
    PresentParameters offscreen = parameters;
    int width = 0, height = 0;
    window.ClientSize(width, height);
    if (offscreen.backBufferWidth == 0)
      offscreen.backBufferWidth = std::uint32_t(std::max(width, 0));
    if (offscreen.backBufferHeight == 0)
      offscreen.backBufferHeight = std::uint32_t(std::max(height, 0));
    return Create(nullptr, offscreen, GLDeviceOptions{}, result);
  }
  SDL_Window* screen = ScreenWindowHandle(window);
  if (!screen) {
    if (result) *result = D3DERR_INVALIDCALL;
    return nullptr;
  }
  return Create(screen, parameters, GLDeviceOptions{}, result);
}
