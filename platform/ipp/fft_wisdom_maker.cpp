// Run by the build: plans every order of fft_wisdom.h as the FFT set-ups plan them and writes
// the planner's wisdom into a source file of the platform library, with this machine's key;
// and computes the twiddle tables of fft_twiddles.h, as the set-ups compute them, into another.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ipp/fft_plans.h"
#include "ipp/fft_twiddles.h"
#include "ipp/fft_wisdom.h"

namespace {

template <typename T, size_t count>
std::string WisdomOf(const int32_t (&orders)[count]) {
  using Fftw = platform::fftplans::Fftw<T>;
  for (const int32_t order : orders) {
    platform::fftplans::HalfPlans<T> plans;
    // A size FFTW cannot plan is simply searched for at run time.
    if (plans.Make(order)) plans.Destroy();
  }
  char* text = Fftw::ExportWisdom();
  std::string wisdom = text != nullptr ? text : "";
  std::free(text);
  return wisdom;
}

// A C++ string literal of any text.
std::string Literal(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n\"\n    \"";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

namespace ffttwiddles = platform::ffttwiddles;

// The pairs of 2^order points, each at its table position, as an array definition; hexadecimal
// literals keep every bit.
template <typename T>
std::string TableOf(const char* type, const char* name, int32_t order) {
  const int32_t n = int32_t{1} << order;
  const int32_t count = n / 4 + 1;
  std::vector<T> computed(static_cast<size_t>(2 * count)), pairs(computed.size());
  ffttwiddles::ComputePairs(computed.data(), n);
  for (int32_t k = 0; k < count; ++k) {
    const size_t at = static_cast<size_t>(ffttwiddles::TablePosition(k, order));
    pairs[2 * at] = computed[2 * static_cast<size_t>(k)];
    pairs[2 * at + 1] = computed[2 * static_cast<size_t>(k) + 1];
  }
  std::string out = std::string("alignas(64) const ") + type + " " + name + "[] = {";
  char literal[64];
  for (size_t i = 0; i < pairs.size(); ++i) {
    std::snprintf(literal, sizeof literal, "%s%a%s,", i % 4 == 0 ? "\n    " : " ", static_cast<double>(pairs[i]),
                  sizeof(T) == sizeof(float) ? "f" : "");
    out += literal;
  }
  return out + "\n};\n";
}

// Writes text to path aside and moves it into place, so that a stopped build leaves no half file.
bool WriteFile(const std::string& path, const std::string& text) {
  const std::string aside = path + ".part";
  std::FILE* file = std::fopen(aside.c_str(), "w");
  if (file == nullptr) {
    std::perror(aside.c_str());
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written || std::rename(aside.c_str(), path.c_str()) != 0) {
    std::perror(path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s WISDOM.cpp TWIDDLES.cpp\n", argv[0]);
    return 2;
  }
  const std::string single = WisdomOf<float>(platform::fftwisdom::kSingleOrders);
  const std::string twice = WisdomOf<double>(platform::fftwisdom::kDoubleOrders);
  fftwf_cleanup();
  fftw_cleanup();
  const std::string text = "// Made by the build (fft_wisdom_maker); not edited by hand.\n"
                           "#include \"ipp/fft_wisdom.h\"\n\n"
                           "namespace platform::fftwisdom {\n\n"
                           "BuiltWisdom Built() {\n"
                           "  return BuiltWisdom{" +
                           std::to_string(platform::fftwisdom::MachineKey()) + "u,\n    " + Literal(single) +
                           ",\n    " + Literal(twice) + "};\n}\n\n}  // namespace platform::fftwisdom\n";
  const std::string twiddles = "// Made by the build (fft_wisdom_maker); not edited by hand.\n"
                               "#include \"ipp/fft_twiddles.h\"\n\n"
                               "namespace platform::ffttwiddles {\n"
                               "namespace {\n\n" +
                               TableOf<float>("float", "kSinglePairs", ffttwiddles::kSingleTableOrder) + "\n" +
                               TableOf<double>("double", "kDoublePairs", ffttwiddles::kDoubleTableOrder) +
                               "\n}  // namespace\n\n"
                               "const float* BuiltSinglePairs() { return kSinglePairs; }\n"
                               "const double* BuiltDoublePairs() { return kDoublePairs; }\n\n"
                               "}  // namespace platform::ffttwiddles\n";
  return WriteFile(argv[1], text) && WriteFile(argv[2], twiddles) ? 0 : 1;
}
