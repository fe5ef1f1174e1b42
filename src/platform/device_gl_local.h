// Inside the platform layer only: how the OpenGL device is made, for the tests of its
// second depth path.
#pragma once
#include "platform/device.h"

struct GLDeviceOptions {
  // Use ARB_clip_control for the device's 0..1 depth when OpenGL offers it; without it the
  // vertex shader maps depth into OpenGL's -1..1 range itself.
  bool useClipControl = true;
};

std::unique_ptr<Device> CreateOffscreenGLDevice(const PresentParameters& parameters,
                                                const GLDeviceOptions& options, HRESULT* result);
