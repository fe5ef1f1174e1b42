// The 3D device all drawing goes through: the fixed-function device the game was written
// for, with its states, formats, transforms and result codes under their Direct3D 8 names
// and numbers, so the drawing code reads like the code it reproduces. Two backends sit
// behind it: OpenGL 3.3 (device_gl.cpp) and a recording device for tests without a GPU
// (device_recording.cpp).
//
// Device objects (textures, buffers, surfaces) are shared: the caller holds one reference
// and the device holds another while the object is bound, as the original device did, so a
// bound object never disappears under the device.
#pragma once
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/math.h"
#include "core/result.h"

class Window;

// ---------------------------------------------------------------------------------------
// Result codes.

constexpr HRESULT MakeDeviceError(std::uint32_t code) {
  return static_cast<HRESULT>(0x88760000u | code);
}
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = MakeDeviceError(380);
constexpr HRESULT D3DERR_DEVICELOST = MakeDeviceError(2152);
constexpr HRESULT D3DERR_DEVICENOTRESET = MakeDeviceError(2153);
constexpr HRESULT D3DERR_NOTAVAILABLE = MakeDeviceError(2154);
constexpr HRESULT D3DERR_INVALIDCALL = MakeDeviceError(2156);

// ---------------------------------------------------------------------------------------
// Formats, pools, usage and lock flags.

constexpr std::uint32_t D3DFMT_UNKNOWN = 0;
constexpr std::uint32_t D3DFMT_R8G8B8 = 20;
constexpr std::uint32_t D3DFMT_A8R8G8B8 = 21;
constexpr std::uint32_t D3DFMT_X8R8G8B8 = 22;
constexpr std::uint32_t D3DFMT_R5G6B5 = 23;
constexpr std::uint32_t D3DFMT_X1R5G5B5 = 24;
constexpr std::uint32_t D3DFMT_A1R5G5B5 = 25;
constexpr std::uint32_t D3DFMT_A4R4G4B4 = 26;
constexpr std::uint32_t D3DFMT_D16 = 80;
constexpr std::uint32_t D3DFMT_INDEX16 = 101;
constexpr std::uint32_t D3DFMT_INDEX32 = 102;

// Bytes per pixel of a colour format; 0 for formats the device does not offer.
constexpr std::uint32_t FormatBytesPerPixel(std::uint32_t format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      return 4;
    case D3DFMT_R8G8B8:
      return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
      return 2;
    default:
      return 0;
  }
}

// Default-pool objects are lost with the device and must all be released before Reset;
// managed and system-memory objects survive it.
constexpr std::uint32_t D3DPOOL_DEFAULT = 0;
constexpr std::uint32_t D3DPOOL_MANAGED = 1;
constexpr std::uint32_t D3DPOOL_SYSTEMMEM = 2;

constexpr std::uint32_t D3DUSAGE_WRITEONLY = 0x00000008;
constexpr std::uint32_t D3DUSAGE_DYNAMIC = 0x00000200;

constexpr std::uint32_t D3DLOCK_READONLY = 0x00000010;
constexpr std::uint32_t D3DLOCK_NOSYSLOCK = 0x00000800;
constexpr std::uint32_t D3DLOCK_NOOVERWRITE = 0x00001000;
constexpr std::uint32_t D3DLOCK_DISCARD = 0x00002000;

constexpr std::uint32_t D3DCLEAR_TARGET = 0x1;
constexpr std::uint32_t D3DCLEAR_ZBUFFER = 0x2;

// ---------------------------------------------------------------------------------------
// Flexible vertex formats. Fields follow in this order: position (x, y, z, or x, y, z, rhw
// for vertices already in screen pixels), normal, diffuse colour, specular colour, then the
// texture coordinate sets (two floats each unless D3DFVF_TEXCOORDSIZE says otherwise).

constexpr std::uint32_t D3DFVF_XYZ = 0x002;
constexpr std::uint32_t D3DFVF_XYZRHW = 0x004;
constexpr std::uint32_t D3DFVF_POSITION_MASK = 0x00E;
constexpr std::uint32_t D3DFVF_NORMAL = 0x010;
constexpr std::uint32_t D3DFVF_DIFFUSE = 0x040;
constexpr std::uint32_t D3DFVF_SPECULAR = 0x080;
constexpr std::uint32_t D3DFVF_TEXCOUNT_MASK = 0xF00;
constexpr std::uint32_t D3DFVF_TEXCOUNT_SHIFT = 8;
constexpr std::uint32_t D3DFVF_TEX0 = 0x000;
constexpr std::uint32_t D3DFVF_TEX1 = 0x100;
constexpr std::uint32_t D3DFVF_TEX2 = 0x200;
// Size code of texture coordinate set n (bits 16 + 2n): 0 two floats, 1 three, 2 four, 3 one.
constexpr std::uint32_t D3DFVF_TEXCOORDSIZE1(int set) { return 3u << (set * 2 + 16); }
constexpr std::uint32_t D3DFVF_TEXCOORDSIZE3(int set) { return 1u << (set * 2 + 16); }
constexpr std::uint32_t D3DFVF_TEXCOORDSIZE4(int set) { return 2u << (set * 2 + 16); }

constexpr std::uint32_t FvfTexCoordCount(std::uint32_t fvf) {
  return (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
}
constexpr std::uint32_t FvfTexCoordComponents(std::uint32_t fvf, int set) {
  constexpr std::uint32_t kComponents[4] = {2, 3, 4, 1};
  return kComponents[(fvf >> (set * 2 + 16)) & 3];
}
// Bytes of one vertex of the format; 0 when the device cannot draw the format.
constexpr std::uint32_t FvfVertexSize(std::uint32_t fvf) {
  std::uint32_t size = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
      size = 12;
      break;
    case D3DFVF_XYZRHW:
      size = 16;
      break;
    default:
      return 0;
  }
  if (fvf & D3DFVF_NORMAL) size += 12;
  if (fvf & D3DFVF_DIFFUSE) size += 4;
  if (fvf & D3DFVF_SPECULAR) size += 4;
  std::uint32_t sets = FvfTexCoordCount(fvf);
  if (sets > 8) return 0;
  for (std::uint32_t set = 0; set < sets; ++set) size += 4 * FvfTexCoordComponents(fvf, int(set));
  return size;
}

// ---------------------------------------------------------------------------------------
// Primitives and transforms.

constexpr std::uint32_t D3DPT_POINTLIST = 1;
constexpr std::uint32_t D3DPT_LINELIST = 2;
constexpr std::uint32_t D3DPT_LINESTRIP = 3;
constexpr std::uint32_t D3DPT_TRIANGLELIST = 4;
constexpr std::uint32_t D3DPT_TRIANGLESTRIP = 5;
constexpr std::uint32_t D3DPT_TRIANGLEFAN = 6;

constexpr std::uint32_t D3DTS_VIEW = 2;
constexpr std::uint32_t D3DTS_PROJECTION = 3;
constexpr std::uint32_t D3DTS_TEXTURE0 = 16;  // D3DTS_TEXTURE0 + stage, stages 0..7
constexpr std::uint32_t D3DTS_WORLD = 256;

// ---------------------------------------------------------------------------------------
// Render states (D3DRS_*) and their values.

constexpr std::uint32_t D3DRS_ZENABLE = 7;
constexpr std::uint32_t D3DRS_FILLMODE = 8;
constexpr std::uint32_t D3DRS_SHADEMODE = 9;
constexpr std::uint32_t D3DRS_LINEPATTERN = 10;
constexpr std::uint32_t D3DRS_ZWRITEENABLE = 14;
constexpr std::uint32_t D3DRS_ALPHATESTENABLE = 15;
constexpr std::uint32_t D3DRS_LASTPIXEL = 16;
constexpr std::uint32_t D3DRS_SRCBLEND = 19;
constexpr std::uint32_t D3DRS_DESTBLEND = 20;
constexpr std::uint32_t D3DRS_CULLMODE = 22;
constexpr std::uint32_t D3DRS_ZFUNC = 23;
constexpr std::uint32_t D3DRS_ALPHAREF = 24;
constexpr std::uint32_t D3DRS_ALPHAFUNC = 25;
constexpr std::uint32_t D3DRS_DITHERENABLE = 26;
constexpr std::uint32_t D3DRS_ALPHABLENDENABLE = 27;
constexpr std::uint32_t D3DRS_FOGENABLE = 28;
constexpr std::uint32_t D3DRS_SPECULARENABLE = 29;
constexpr std::uint32_t D3DRS_ZVISIBLE = 30;
constexpr std::uint32_t D3DRS_FOGCOLOR = 34;
constexpr std::uint32_t D3DRS_FOGTABLEMODE = 35;
constexpr std::uint32_t D3DRS_FOGSTART = 36;    // float bits
constexpr std::uint32_t D3DRS_FOGEND = 37;      // float bits
constexpr std::uint32_t D3DRS_FOGDENSITY = 38;  // float bits
constexpr std::uint32_t D3DRS_EDGEANTIALIAS = 40;
constexpr std::uint32_t D3DRS_ZBIAS = 47;
constexpr std::uint32_t D3DRS_RANGEFOGENABLE = 48;
constexpr std::uint32_t D3DRS_STENCILENABLE = 52;
constexpr std::uint32_t D3DRS_STENCILFAIL = 53;
constexpr std::uint32_t D3DRS_STENCILZFAIL = 54;
constexpr std::uint32_t D3DRS_STENCILPASS = 55;
constexpr std::uint32_t D3DRS_STENCILFUNC = 56;
constexpr std::uint32_t D3DRS_STENCILREF = 57;
constexpr std::uint32_t D3DRS_STENCILMASK = 58;
constexpr std::uint32_t D3DRS_STENCILWRITEMASK = 59;
constexpr std::uint32_t D3DRS_TEXTUREFACTOR = 60;
constexpr std::uint32_t D3DRS_WRAP0 = 128;  // D3DRS_WRAP0 + n, n = 0..7
constexpr std::uint32_t D3DRS_CLIPPING = 136;
constexpr std::uint32_t D3DRS_LIGHTING = 137;
constexpr std::uint32_t D3DRS_AMBIENT = 139;
constexpr std::uint32_t D3DRS_FOGVERTEXMODE = 140;
constexpr std::uint32_t D3DRS_COLORVERTEX = 141;
constexpr std::uint32_t D3DRS_LOCALVIEWER = 142;
constexpr std::uint32_t D3DRS_NORMALIZENORMALS = 143;
constexpr std::uint32_t D3DRS_DIFFUSEMATERIALSOURCE = 145;
constexpr std::uint32_t D3DRS_SPECULARMATERIALSOURCE = 146;
constexpr std::uint32_t D3DRS_AMBIENTMATERIALSOURCE = 147;
constexpr std::uint32_t D3DRS_EMISSIVEMATERIALSOURCE = 148;
constexpr std::uint32_t D3DRS_VERTEXBLEND = 151;
constexpr std::uint32_t D3DRS_CLIPPLANEENABLE = 152;
constexpr std::uint32_t D3DRS_SOFTWAREVERTEXPROCESSING = 153;
constexpr std::uint32_t D3DRS_POINTSIZE = 154;  // float bits
constexpr std::uint32_t D3DRS_POINTSIZE_MIN = 155;
constexpr std::uint32_t D3DRS_POINTSPRITEENABLE = 156;
constexpr std::uint32_t D3DRS_POINTSCALEENABLE = 157;
constexpr std::uint32_t D3DRS_POINTSCALE_A = 158;
constexpr std::uint32_t D3DRS_POINTSCALE_B = 159;
constexpr std::uint32_t D3DRS_POINTSCALE_C = 160;
constexpr std::uint32_t D3DRS_MULTISAMPLEANTIALIAS = 161;
constexpr std::uint32_t D3DRS_MULTISAMPLEMASK = 162;
constexpr std::uint32_t D3DRS_PATCHEDGESTYLE = 163;
constexpr std::uint32_t D3DRS_PATCHSEGMENTS = 164;
constexpr std::uint32_t D3DRS_DEBUGMONITORTOKEN = 165;
constexpr std::uint32_t D3DRS_POINTSIZE_MAX = 166;
constexpr std::uint32_t D3DRS_INDEXEDVERTEXBLENDENABLE = 167;
constexpr std::uint32_t D3DRS_COLORWRITEENABLE = 168;
constexpr std::uint32_t D3DRS_TWEENFACTOR = 170;
constexpr std::uint32_t D3DRS_BLENDOP = 171;
constexpr std::uint32_t D3DRS_POSITIONORDER = 172;
constexpr std::uint32_t D3DRS_NORMALORDER = 173;
constexpr std::uint32_t kRenderStateCount = 256;

constexpr std::uint32_t D3DZB_FALSE = 0, D3DZB_TRUE = 1;
constexpr std::uint32_t D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3;
constexpr std::uint32_t D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2;
// Culling by the winding on screen: clockwise triangles face the viewer.
constexpr std::uint32_t D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3;
constexpr std::uint32_t D3DFOG_NONE = 0, D3DFOG_EXP = 1, D3DFOG_EXP2 = 2, D3DFOG_LINEAR = 3;
constexpr std::uint32_t D3DMCS_MATERIAL = 0, D3DMCS_COLOR1 = 1, D3DMCS_COLOR2 = 2;
constexpr std::uint32_t D3DSTENCILOP_KEEP = 1;
constexpr std::uint32_t D3DVBF_DISABLE = 0;
constexpr std::uint32_t D3DBLENDOP_ADD = 1, D3DBLENDOP_SUBTRACT = 2, D3DBLENDOP_REVSUBTRACT = 3,
                        D3DBLENDOP_MIN = 4, D3DBLENDOP_MAX = 5;
constexpr std::uint32_t D3DORDER_LINEAR = 1, D3DORDER_CUBIC = 3;

constexpr std::uint32_t D3DBLEND_ZERO = 1;
constexpr std::uint32_t D3DBLEND_ONE = 2;
constexpr std::uint32_t D3DBLEND_SRCCOLOR = 3;
constexpr std::uint32_t D3DBLEND_INVSRCCOLOR = 4;
constexpr std::uint32_t D3DBLEND_SRCALPHA = 5;
constexpr std::uint32_t D3DBLEND_INVSRCALPHA = 6;
constexpr std::uint32_t D3DBLEND_DESTALPHA = 7;
constexpr std::uint32_t D3DBLEND_INVDESTALPHA = 8;
constexpr std::uint32_t D3DBLEND_DESTCOLOR = 9;
constexpr std::uint32_t D3DBLEND_INVDESTCOLOR = 10;
constexpr std::uint32_t D3DBLEND_SRCALPHASAT = 11;
constexpr std::uint32_t D3DBLEND_BOTHSRCALPHA = 12;     // source blend only: sets both factors
constexpr std::uint32_t D3DBLEND_BOTHINVSRCALPHA = 13;  // source blend only: sets both factors

constexpr std::uint32_t D3DCMP_NEVER = 1;
constexpr std::uint32_t D3DCMP_LESS = 2;
constexpr std::uint32_t D3DCMP_EQUAL = 3;
constexpr std::uint32_t D3DCMP_LESSEQUAL = 4;
constexpr std::uint32_t D3DCMP_GREATER = 5;
constexpr std::uint32_t D3DCMP_NOTEQUAL = 6;
constexpr std::uint32_t D3DCMP_GREATEREQUAL = 7;
constexpr std::uint32_t D3DCMP_ALWAYS = 8;

constexpr std::uint32_t D3DCOLORWRITEENABLE_ALL = 0xF;

// ---------------------------------------------------------------------------------------
// Texture stage states (D3DTSS_*) and their values.

constexpr std::uint32_t D3DTSS_COLOROP = 1;
constexpr std::uint32_t D3DTSS_COLORARG1 = 2;
constexpr std::uint32_t D3DTSS_COLORARG2 = 3;
constexpr std::uint32_t D3DTSS_ALPHAOP = 4;
constexpr std::uint32_t D3DTSS_ALPHAARG1 = 5;
constexpr std::uint32_t D3DTSS_ALPHAARG2 = 6;
constexpr std::uint32_t D3DTSS_BUMPENVMAT00 = 7;
constexpr std::uint32_t D3DTSS_BUMPENVMAT01 = 8;
constexpr std::uint32_t D3DTSS_BUMPENVMAT10 = 9;
constexpr std::uint32_t D3DTSS_BUMPENVMAT11 = 10;
constexpr std::uint32_t D3DTSS_TEXCOORDINDEX = 11;
constexpr std::uint32_t D3DTSS_ADDRESSU = 13;
constexpr std::uint32_t D3DTSS_ADDRESSV = 14;
constexpr std::uint32_t D3DTSS_BORDERCOLOR = 15;
constexpr std::uint32_t D3DTSS_MAGFILTER = 16;
constexpr std::uint32_t D3DTSS_MINFILTER = 17;
constexpr std::uint32_t D3DTSS_MIPFILTER = 18;
constexpr std::uint32_t D3DTSS_MIPMAPLODBIAS = 19;  // float bits
constexpr std::uint32_t D3DTSS_MAXMIPLEVEL = 20;
constexpr std::uint32_t D3DTSS_MAXANISOTROPY = 21;
constexpr std::uint32_t D3DTSS_BUMPENVLSCALE = 22;
constexpr std::uint32_t D3DTSS_BUMPENVLOFFSET = 23;
constexpr std::uint32_t D3DTSS_TEXTURETRANSFORMFLAGS = 24;
constexpr std::uint32_t D3DTSS_ADDRESSW = 25;
constexpr std::uint32_t D3DTSS_COLORARG0 = 26;
constexpr std::uint32_t D3DTSS_ALPHAARG0 = 27;
constexpr std::uint32_t D3DTSS_RESULTARG = 28;
constexpr std::uint32_t kTextureStageCount = 8;
constexpr std::uint32_t kTextureStageStateCount = 32;

constexpr std::uint32_t D3DTOP_DISABLE = 1;
constexpr std::uint32_t D3DTOP_SELECTARG1 = 2;
constexpr std::uint32_t D3DTOP_SELECTARG2 = 3;
constexpr std::uint32_t D3DTOP_MODULATE = 4;
constexpr std::uint32_t D3DTOP_MODULATE2X = 5;
constexpr std::uint32_t D3DTOP_MODULATE4X = 6;
constexpr std::uint32_t D3DTOP_ADD = 7;
constexpr std::uint32_t D3DTOP_ADDSIGNED = 8;
constexpr std::uint32_t D3DTOP_ADDSIGNED2X = 9;
constexpr std::uint32_t D3DTOP_SUBTRACT = 10;
constexpr std::uint32_t D3DTOP_ADDSMOOTH = 11;
constexpr std::uint32_t D3DTOP_BLENDDIFFUSEALPHA = 12;
constexpr std::uint32_t D3DTOP_BLENDTEXTUREALPHA = 13;
constexpr std::uint32_t D3DTOP_BLENDFACTORALPHA = 14;
constexpr std::uint32_t D3DTOP_BLENDTEXTUREALPHAPM = 15;
constexpr std::uint32_t D3DTOP_BLENDCURRENTALPHA = 16;

constexpr std::uint32_t D3DTA_SELECTMASK = 0x0F;
constexpr std::uint32_t D3DTA_DIFFUSE = 0x00;
constexpr std::uint32_t D3DTA_CURRENT = 0x01;
constexpr std::uint32_t D3DTA_TEXTURE = 0x02;
constexpr std::uint32_t D3DTA_TFACTOR = 0x03;
constexpr std::uint32_t D3DTA_SPECULAR = 0x04;
constexpr std::uint32_t D3DTA_COMPLEMENT = 0x10;
constexpr std::uint32_t D3DTA_ALPHAREPLICATE = 0x20;

constexpr std::uint32_t D3DTEXF_NONE = 0, D3DTEXF_POINT = 1, D3DTEXF_LINEAR = 2,
                        D3DTEXF_ANISOTROPIC = 3;
constexpr std::uint32_t D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR = 2, D3DTADDRESS_CLAMP = 3,
                        D3DTADDRESS_BORDER = 4;

constexpr std::uint32_t D3DTTFF_DISABLE = 0, D3DTTFF_COUNT1 = 1, D3DTTFF_COUNT2 = 2,
                        D3DTTFF_COUNT3 = 3, D3DTTFF_COUNT4 = 4, D3DTTFF_PROJECTED = 256;

// D3DTSS_TEXCOORDINDEX: the coordinate set in the low bits, or a generated source.
constexpr std::uint32_t D3DTSS_TCI_PASSTHRU = 0x00000;
constexpr std::uint32_t D3DTSS_TCI_CAMERASPACENORMAL = 0x10000;
constexpr std::uint32_t D3DTSS_TCI_CAMERASPACEPOSITION = 0x20000;
constexpr std::uint32_t D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000;

// ---------------------------------------------------------------------------------------
// Default values, as the device holds them after creation and after every Reset.

constexpr std::uint32_t FloatToDword(float value) { return std::bit_cast<std::uint32_t>(value); }
constexpr float DwordToFloat(std::uint32_t value) { return std::bit_cast<float>(value); }

constexpr std::array<std::uint32_t, kRenderStateCount> MakeDefaultRenderStates() {
  std::array<std::uint32_t, kRenderStateCount> s{};
  s[D3DRS_ZENABLE] = D3DZB_TRUE;  // the device always has its depth buffer
  s[D3DRS_FILLMODE] = D3DFILL_SOLID;
  s[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  s[D3DRS_ZWRITEENABLE] = 1;
  s[D3DRS_LASTPIXEL] = 1;
  s[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  s[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  s[D3DRS_CULLMODE] = D3DCULL_CCW;
  s[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  s[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  s[D3DRS_FOGEND] = FloatToDword(1.0f);
  s[D3DRS_FOGDENSITY] = FloatToDword(1.0f);
  s[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
  s[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
  s[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  s[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  s[D3DRS_STENCILMASK] = 0xFFFFFFFF;
  s[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
  s[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
  s[D3DRS_CLIPPING] = 1;
  s[D3DRS_LIGHTING] = 1;
  s[D3DRS_COLORVERTEX] = 1;
  s[D3DRS_LOCALVIEWER] = 1;
  s[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  s[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  s[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
  s[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
  s[D3DRS_SOFTWAREVERTEXPROCESSING] = 1;  // the game asks for software vertex processing
  s[D3DRS_POINTSIZE] = FloatToDword(1.0f);
  s[D3DRS_POINTSIZE_MIN] = FloatToDword(0.0f);
  s[D3DRS_POINTSCALE_A] = FloatToDword(1.0f);
  s[D3DRS_MULTISAMPLEANTIALIAS] = 1;
  s[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
  s[D3DRS_PATCHSEGMENTS] = FloatToDword(1.0f);
  s[D3DRS_DEBUGMONITORTOKEN] = 0xBAADCAFE;
  s[D3DRS_POINTSIZE_MAX] = FloatToDword(64.0f);
  s[D3DRS_COLORWRITEENABLE] = D3DCOLORWRITEENABLE_ALL;
  s[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  s[D3DRS_POSITIONORDER] = D3DORDER_CUBIC;
  s[D3DRS_NORMALORDER] = D3DORDER_LINEAR;
  return s;
}
inline constexpr std::array<std::uint32_t, kRenderStateCount> kDefaultRenderStates =
    MakeDefaultRenderStates();

using StageStates = std::array<std::uint32_t, kTextureStageStateCount>;
constexpr std::array<StageStates, kTextureStageCount> MakeDefaultStageStates() {
  std::array<StageStates, kTextureStageCount> all{};
  for (std::uint32_t stage = 0; stage < kTextureStageCount; ++stage) {
    StageStates& s = all[stage];
    // Only stage 0 is on: it modulates the texture with the diffuse colour and passes the
    // texture's alpha.
    s[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    s[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    s[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    s[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    s[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    s[D3DTSS_TEXCOORDINDEX] = stage;
    s[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
    s[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
    s[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
    s[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
    s[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    s[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    s[D3DTSS_MAXANISOTROPY] = 1;
    s[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
    s[D3DTSS_COLORARG0] = D3DTA_CURRENT;
    s[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
    s[D3DTSS_RESULTARG] = D3DTA_CURRENT;
  }
  return all;
}
inline constexpr std::array<StageStates, kTextureStageCount> kDefaultStageStates =
    MakeDefaultStageStates();

// ---------------------------------------------------------------------------------------
// Records passed to the device.

struct D3DCOLORVALUE {
  float r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const D3DCOLORVALUE&, const D3DCOLORVALUE&) = default;
};

// 68 bytes, compared byte for byte by the drawing code's state cache.
struct D3DMATERIAL8 {
  D3DCOLORVALUE Diffuse, Ambient, Specular, Emissive;
  float Power = 0;
  friend bool operator==(const D3DMATERIAL8&, const D3DMATERIAL8&) = default;
};
static_assert(sizeof(D3DMATERIAL8) == 68);

constexpr std::uint32_t D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3;

// Positions and directions in world space; the device carries them into view space with
// the view transform in effect when drawing. Point and spot lights reach Range units and
// fall off by 1 / (Attenuation0 + Attenuation1 d + Attenuation2 d²).
struct D3DLIGHT8 {
  std::uint32_t Type = D3DLIGHT_DIRECTIONAL;
  D3DCOLORVALUE Diffuse{1, 1, 1, 0}, Specular, Ambient;
  Vector3 Position;
  Vector3 Direction{0, 0, 1};
  float Range = 0, Falloff = 0;
  float Attenuation0 = 0, Attenuation1 = 0, Attenuation2 = 0;
  float Theta = 0, Phi = 0;  // spot cone angles, radians
};
// Lights the device can hold; all may be on at once.
constexpr std::uint32_t kMaxLights = 16;

// In pixels of the back buffer (top-left origin); depth range MinZ..MaxZ within 0..1.
struct D3DVIEWPORT8 {
  std::uint32_t X = 0, Y = 0, Width = 0, Height = 0;
  float MinZ = 0, MaxZ = 1;
  friend bool operator==(const D3DVIEWPORT8&, const D3DVIEWPORT8&) = default;
};

constexpr std::uint32_t D3DPRESENT_INTERVAL_DEFAULT = 0;
constexpr std::uint32_t D3DPRESENT_INTERVAL_ONE = 1;
constexpr std::uint32_t D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000;

// What the device renders into and how it shows it. The back buffer always has its own
// size and format, whatever the window's; Present scales it to the window.
struct PresentParameters {
  // 0 in a window: the window's client area (read at creation and at every Reset).
  std::uint32_t backBufferWidth = 0, backBufferHeight = 0;
  // A8R8G8B8 keeps destination alpha; X8R8G8B8, R8G8B8 and the 16-bit formats read it as 1.
  std::uint32_t backBufferFormat = D3DFMT_A8R8G8B8;
  bool windowed = true;
  bool enableAutoDepthStencil = true;
  std::uint32_t autoDepthStencilFormat = D3DFMT_D16;
  std::uint32_t fullScreenRefreshRate = 0;  // hertz; 0 the display's own
  // ONE waits for the display's refresh (in a window too); DEFAULT waits in full screen
  // only; IMMEDIATE never waits.
  std::uint32_t presentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
};

struct DeviceCaps {
  std::uint32_t maxTextureWidth = 0, maxTextureHeight = 0;
  std::uint32_t maxTextureBlendStages = 0;    // stages whose operations take effect
  std::uint32_t maxSimultaneousTextures = 0;  // stages that can sample a texture
  std::uint32_t maxActiveLights = 0;
  std::uint32_t presentationIntervals = 0;  // D3DPRESENT_INTERVAL_* offered
  // Who draws, as the driver names itself (OpenGL's vendor, renderer and version strings);
  // empty on the recording device.
  std::string adapterVendor, adapterRenderer, driverVersion;
};

// Whether the renderer is one of the software rasterisers (Mesa's, Google's, Microsoft's)
// by the name it gives itself, where every pixel and every triangle costs CPU time.
bool IsSoftwareRasteriser(std::string_view renderer);

struct SurfaceDesc {
  std::uint32_t format = D3DFMT_UNKNOWN;
  std::uint32_t pool = D3DPOOL_DEFAULT;
  std::uint32_t usage = 0;
  std::uint32_t width = 0, height = 0;
};

struct LockedRect {
  int pitch = 0;         // bytes from one row to the next
  void* bits = nullptr;  // the top row
};

struct SurfaceRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
struct SurfacePoint {
  int x = 0, y = 0;
};

// ---------------------------------------------------------------------------------------
// Device objects.

class DeviceObject : public std::enable_shared_from_this<DeviceObject> {
 public:
  virtual ~DeviceObject() = default;
  DeviceObject(const DeviceObject&) = delete;
  DeviceObject& operator=(const DeviceObject&) = delete;
  // Unique among the objects of one device; for tests and diagnostics.
  std::uint32_t Id() const { return id_; }
  std::uint32_t Pool() const { return pool_; }

 protected:
  DeviceObject(std::uint32_t id, std::uint32_t pool) : id_(id), pool_(pool) {}

 private:
  std::uint32_t id_;
  std::uint32_t pool_;
};

// A 2D texture with a chain of mip levels; level 0 is the largest, each next level halves
// both sides (never below 1). Locks give the level's texels in the texture's format, top
// row first; the device takes the texels at UnlockRect.
class Texture : public DeviceObject {
 public:
  virtual std::uint32_t LevelCount() const = 0;
  virtual HRESULT GetLevelDesc(std::uint32_t level, SurfaceDesc& desc) const = 0;
  virtual HRESULT LockRect(std::uint32_t level, LockedRect& locked, std::uint32_t flags) = 0;
  virtual HRESULT UnlockRect(std::uint32_t level) = 0;

 protected:
  using DeviceObject::DeviceObject;
};

// Vertex and index buffers. Lock (offset, size 0 = to the end) gives the bytes; a
// D3DLOCK_DISCARD lock declares the old contents dead, so a dynamic buffer can be refilled
// every draw without waiting for the previous one.
class VertexBuffer : public DeviceObject {
 public:
  virtual HRESULT Lock(std::uint32_t offset, std::uint32_t size, void** data,
                       std::uint32_t flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual std::uint32_t Length() const = 0;
  virtual std::uint32_t Usage() const = 0;
  virtual std::uint32_t Fvf() const = 0;

 protected:
  using DeviceObject::DeviceObject;
};

class IndexBuffer : public DeviceObject {
 public:
  virtual HRESULT Lock(std::uint32_t offset, std::uint32_t size, void** data,
                       std::uint32_t flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual std::uint32_t Length() const = 0;
  virtual std::uint32_t Usage() const = 0;
  virtual std::uint32_t Format() const = 0;  // D3DFMT_INDEX16 or D3DFMT_INDEX32

 protected:
  using DeviceObject::DeviceObject;
};

// An image in memory (CreateImageSurface, lockable) or the device's back buffer
// (GetBackBuffer, not lockable; a reference to it must be dropped before Reset).
class Surface : public DeviceObject {
 public:
  virtual SurfaceDesc GetDesc() const = 0;
  virtual HRESULT LockRect(LockedRect& locked, std::uint32_t flags) = 0;
  virtual HRESULT UnlockRect() = 0;

 protected:
  using DeviceObject::DeviceObject;
};

// A recorded set of states (BeginStateBlock .. EndStateBlock). Only the device reads it.
class StateBlock {
 public:
  virtual ~StateBlock() = default;
};

// What the device was asked to do since it was made: draws, state changes (render and
// texture-stage states, textures, transforms, material, lights, vertex format, stream and
// indices; the calls that reached the device, not those the state cache kept back) and
// presented frames. Only calls that succeeded count.
struct DeviceCounters {
  std::uint64_t drawCalls = 0;
  std::uint64_t primitives = 0;  // of those draws
  std::uint64_t stateChanges = 0;
  std::uint64_t frames = 0;
  // Wall time the last Present waited for the display: the swap alone where the backend
  // finishes the frame's drawing first, else the whole call.
  double lastPresentSeconds = 0;
};

// ---------------------------------------------------------------------------------------
// The device.

class Device {
 public:
  virtual ~Device() = default;

  // D3D_OK while the device can draw; D3DERR_DEVICELOST while it cannot (a full-screen
  // game that lost the screen); D3DERR_DEVICENOTRESET once Reset can bring it back.
  virtual HRESULT TestCooperativeLevel() = 0;
  // Puts every state back to its default and rebuilds the back buffer. Fails with
  // D3DERR_INVALIDCALL while any default-pool object or back-buffer reference is alive.
  virtual HRESULT Reset(const PresentParameters& parameters) = 0;
  // The parameters in effect, with a window's back-buffer size filled in.
  virtual const PresentParameters& GetPresentParameters() const = 0;
  virtual const DeviceCaps& GetDeviceCaps() const = 0;
  virtual const DeviceCounters& Counters() const = 0;

  // Drawing happens between BeginScene and EndScene; Present shows the back buffer.
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  // Clears the viewport's rectangle, whatever the write masks say.
  virtual HRESULT Clear(std::uint32_t flags, std::uint32_t color, float z) = 0;
  virtual HRESULT Present() = 0;

  virtual HRESULT SetViewport(const D3DVIEWPORT8& viewport) = 0;
  virtual HRESULT GetViewport(D3DVIEWPORT8& viewport) const = 0;
  virtual HRESULT SetTransform(std::uint32_t state, const Matrix& matrix) = 0;
  virtual HRESULT GetTransform(std::uint32_t state, Matrix& matrix) const = 0;
  virtual HRESULT SetRenderState(std::uint32_t state, std::uint32_t value) = 0;
  virtual HRESULT GetRenderState(std::uint32_t state, std::uint32_t& value) const = 0;
  virtual HRESULT SetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                       std::uint32_t value) = 0;
  virtual HRESULT GetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                       std::uint32_t& value) const = 0;
  virtual HRESULT SetLight(std::uint32_t index, const D3DLIGHT8& light) = 0;
  virtual HRESULT GetLight(std::uint32_t index, D3DLIGHT8& light) const = 0;
  // Enabling a light that was never set gives it the default light (white, directional,
  // along +z).
  virtual HRESULT LightEnable(std::uint32_t index, bool enable) = 0;
  virtual HRESULT GetLightEnable(std::uint32_t index, bool& enabled) const = 0;
  virtual HRESULT SetMaterial(const D3DMATERIAL8& material) = 0;
  virtual HRESULT GetMaterial(D3DMATERIAL8& material) const = 0;

  // levels 0: the whole chain down to 1 × 1.
  virtual HRESULT CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                std::uint32_t usage, std::uint32_t format, std::uint32_t pool,
                                std::shared_ptr<Texture>& texture) = 0;
  virtual HRESULT CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                     std::uint32_t pool, std::shared_ptr<VertexBuffer>& buffer) = 0;
  virtual HRESULT CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t format,
                                    std::uint32_t pool, std::shared_ptr<IndexBuffer>& buffer) = 0;
  virtual HRESULT CreateImageSurface(std::uint32_t width, std::uint32_t height,
                                     std::uint32_t format, std::shared_ptr<Surface>& surface) = 0;
  virtual HRESULT GetBackBuffer(std::shared_ptr<Surface>& surface) = 0;
  // Copies a rectangle (null: the whole source) to a point of the destination (null: the
  // rectangle's own corner); image surfaces and the back buffer in any direction. Pixels
  // are converted when the formats differ.
  virtual HRESULT CopyRects(Surface& source, const SurfaceRect* sourceRect, Surface& destination,
                            const SurfacePoint* destinationPoint) = 0;

  // Null unbinds; a stage without a texture reads as opaque white.
  virtual HRESULT SetTexture(std::uint32_t stage, Texture* texture) = 0;
  virtual HRESULT GetTexture(std::uint32_t stage, Texture*& texture) const = 0;
  // The flexible vertex format of the vertices drawn from stream 0.
  virtual HRESULT SetVertexShader(std::uint32_t fvf) = 0;
  virtual HRESULT GetVertexShader(std::uint32_t& fvf) const = 0;
  // Only stream 0 exists.
  virtual HRESULT SetStreamSource(std::uint32_t stream, VertexBuffer* buffer,
                                  std::uint32_t stride) = 0;
  virtual HRESULT SetIndices(IndexBuffer* indices, std::uint32_t baseVertexIndex) = 0;
  // Draws read only the vertices and indices the call names; a call that would read past a
  // buffer's end fails with D3DERR_INVALIDCALL and draws nothing.
  virtual HRESULT DrawPrimitive(std::uint32_t type, std::uint32_t startVertex,
                                std::uint32_t primitiveCount) = 0;
  virtual HRESULT DrawIndexedPrimitive(std::uint32_t type, std::uint32_t minIndex,
                                       std::uint32_t numVertices, std::uint32_t startIndex,
                                       std::uint32_t primitiveCount) = 0;

  // Between BeginStateBlock and EndStateBlock the state setters only record into the block;
  // the device's own states stay as they were. CaptureStateBlock refreshes the recorded
  // entries from the device; ApplyStateBlock sets them on it.
  virtual HRESULT BeginStateBlock() = 0;
  virtual HRESULT EndStateBlock(std::unique_ptr<StateBlock>& block) = 0;
  virtual HRESULT CaptureStateBlock(StateBlock& block) = 0;
  virtual HRESULT ApplyStateBlock(StateBlock& block) = 0;
};

// ---------------------------------------------------------------------------------------
// Backends.

// OpenGL 3.3 on the window's screen. Fails with D3DERR_NOTAVAILABLE when there is no usable
// OpenGL 3.3 context, D3DERR_INVALIDCALL for parameters it cannot honour. A headless window
// gets an off-screen device.
std::unique_ptr<Device> CreateGLDevice(Window& window, const PresentParameters& parameters,
                                       HRESULT* result = nullptr);
// OpenGL 3.3 drawing into its back buffer only (parameters need a width and height);
// Present shows nothing. For tools and tests that read pixels back.
std::unique_ptr<Device> CreateOffscreenGLDevice(const PresentParameters& parameters,
                                                HRESULT* result = nullptr);

// A device without a GPU that keeps every call and the resulting states, for tests of
// drawing code. It draws no geometry: its back buffer holds only what Clear and CopyRects
// put there.
class RecordingDevice : public Device {
 public:
  struct Call {
    std::string name;          // the method, e.g. "SetRenderState"
    std::vector<double> args;  // numbers as passed; objects by Id (0 for null)
    HRESULT result = S_OK;
  };
  // What a draw saw: its arguments and the states in effect.
  struct Draw {
    bool indexed = false;
    std::uint32_t type = 0, startVertex = 0, minIndex = 0, numVertices = 0, startIndex = 0,
                  primitiveCount = 0, baseVertexIndex = 0;
    std::uint32_t fvf = 0, stride = 0;
    std::uint32_t streamId = 0, indicesId = 0;
    std::array<std::uint32_t, kTextureStageCount> textureIds{};
    std::array<std::uint32_t, kRenderStateCount> renderStates{};
    std::array<StageStates, kTextureStageCount> stageStates{};
    Matrix world, view, projection, texture0;
    D3DMATERIAL8 material;
    // The bytes of the vertices read (from the first vertex the draw can reach) and the
    // indices (already as numbers), copied at the time of the draw.
    std::vector<std::byte> vertices;
    std::vector<std::uint32_t> indices;
  };

  virtual const std::vector<Call>& Calls() const = 0;
  virtual const std::vector<Draw>& Draws() const = 0;
  virtual std::size_t CountCalls(const std::string& name) const = 0;
  // Forgets the calls and draws so far (the states stay).
  virtual void ClearCalls() = 0;
  // Every later call of that name fails with the code, without effect; S_OK lifts it.
  virtual void FailCalls(const std::string& name, HRESULT result) = 0;
  // The device loses the screen (TestCooperativeLevel: lost), then gets it back
  // (TestCooperativeLevel: needs reset, until Reset succeeds).
  virtual void SimulateDeviceLost() = 0;
  virtual void SimulateDeviceRestorable() = 0;
};

// A 640 × 480 back buffer unless the parameters give a size.
std::unique_ptr<RecordingDevice> CreateRecordingDevice(const PresentParameters& parameters = {});
