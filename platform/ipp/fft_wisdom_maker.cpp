// Run by the build: plans every order of fft_wisdom.h as the FFT set-ups plan them and writes
// the planner's wisdom into a source file of the platform library, with this machine's key.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ipp/fft_plans.h"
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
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
  // Written aside and moved into place, so that a stopped build leaves no half file.
  const std::string aside = std::string(argv[1]) + ".part";
  std::FILE* file = std::fopen(aside.c_str(), "w");
  if (file == nullptr) {
    std::perror(aside.c_str());
    return 1;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written || std::rename(aside.c_str(), argv[1]) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
