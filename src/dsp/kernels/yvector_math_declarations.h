// The block forms' declarations, included once inside each wide build's namespace by
// yvector_math.h (so without an include guard).

void VectorLogFloatBlock(float* out, const float* in, int32_t n);
void VectorExpFloatBlock(float* out, const float* in, int32_t n);
void VectorSinFloatBlock(float* out, const float* in, int32_t n);
void VectorLogDoubleBlock(double* out, const double* in, int32_t n);
void VectorExpDoubleBlock(double* out, const double* in, int32_t n);
void VectorSinDoubleBlock(double* out, const double* in, int32_t n);
