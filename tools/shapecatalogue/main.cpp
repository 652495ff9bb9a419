// ombrivox-shapecatalogue OUTPUT.cpp: writes the waves and step curves of the shape catalogue
// as constant tables, each float as a hexadecimal literal so that the library holds exactly
// the bits this computation gives.
#include <cstdio>

#include "generator/yshapecatalogue_build.h"

namespace {

void WriteRows(std::FILE* out, const char* name, const float* values, int rows, int length) {
  std::fprintf(out, "alignas(64) extern const float %s[%d][%d] = {\n", name, rows, length);
  for (int r = 0; r < rows; ++r) {
    std::fprintf(out, "{");
    for (int i = 0; i < length; ++i) {
      std::fprintf(out, "%s%af", i % 8 == 0 ? "\n" : " ", static_cast<double>(values[r * length + i]));
      if (i + 1 < length) std::fputc(',', out);
    }
    std::fprintf(out, "},\n");
  }
  std::fprintf(out, "};\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ombrivox-shapecatalogue OUTPUT.cpp\n");
    return 2;
  }
  // Static, so that an entry no builder writes is 0 as in the catalogue's own storage.
  static shapecatalogue::build::Tables tables;
  shapecatalogue::build::Build(tables);
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "// Written by ombrivox-shapecatalogue at build time.\n");
  std::fprintf(out, "#include \"generator/yshapecatalogue_build.h\"\n\nnamespace shapecatalogue {\n\n");
  WriteRows(out, "kEmbeddedWaves", &tables.waves[0][0], shapecatalogue::kWaveCount, shapecatalogue::kWaveLength);
  std::fprintf(out, "\n");
  WriteRows(out, "kEmbeddedSteps", &tables.steps[0][0], shapecatalogue::kStepCount, shapecatalogue::kStepLength);
  std::fprintf(out, "\n}  // namespace shapecatalogue\n");
  const bool failed = std::ferror(out) != 0;
  if (std::fclose(out) != 0 || failed) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
