#pragma once
// What the FFT tests read of YFFT's private work buffer.
#include <cstdint>

#include "dsp/yfft.h"

struct YFFTTestPeer {
  static const uint8_t* WorkBuffer(const YFFT& fft) { return fft.workBuffer_; }
  static int32_t WorkSize(const YFFT& fft) { return fft.workSize_; }
};
