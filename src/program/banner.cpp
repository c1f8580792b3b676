#include "program/banner.h"

#include <string_view>

namespace kestrin {
namespace {

// The art drawn with stand-ins, so that the letters can be read here:
// '#' stroke ▒ (0xB1), 'H' shadow █ (0xDB), 'n' ▄ (0xDC), 'u' ▀ (0xDF).
// The version follows the shadow row, after column 64: the major number
// of the one version the build gives.
constexpr std::string_view kVersion = "  Version " KESTRIN_VERSION_MAJOR;

constexpr std::array<std::string_view, 8> kDrawing = {
    " ####n ####n                           #######n",
    "  ##Hu##Huuu                            uu##Huu",
    "  ##H##Hu     #######n   ######n          ##H ####n  ##n ##n ##n",
    "  ####Hu      ##Huuuuu  ##Huuuuu          ##H ##H##n ##H ###n##H",
    "  ##H##n      #####n     #####n           ##H ####Hu ##H ######H",
    "  ##H ##n     ##Huuu      uuu##n          ##H ##H#H  ##H ##H###H",
    " ####n ####n  #######n  ######Hu          ##H ##H##n ##H ##H ##H",
    "  uuuu  uuuu   uuuuuuu   uuuuuu            uu  uu uu  uu  uu  uu",
};

std::string inCodePage437(std::string_view drawing) {
  std::string row(drawing);
  for (char& c : row) {
    switch (c) {
      case '#': c = '\xB1'; break;
      case 'H': c = '\xDB'; break;
      case 'n': c = '\xDC'; break;
      case 'u': c = '\xDF'; break;
      default: break;  // blanks
    }
  }
  return row;
}

}  // namespace

const std::array<std::string, 8>& bannerRows() {
  static const std::array<std::string, 8> rows = [] {
    std::array<std::string, 8> built;
    for (std::size_t i = 0; i < kDrawing.size(); ++i) built[i] = inCodePage437(kDrawing[i]);
    built.back() += kVersion;
    return built;
  }();
  return rows;
}

}  // namespace kestrin
