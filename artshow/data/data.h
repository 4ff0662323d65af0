// The viewer's built-in data: two fonts, three 80x25 screen images, the version.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "pc/machine.h"

namespace artshow::data {

using ScreenImage = std::array<uint8_t, 4000>;

const pc::Font& menu_font();
const pc::Font& exit_font();
const ScreenImage& main_screen();
const ScreenImage& members_screen();
const ScreenImage& sites_screen();

inline constexpr std::string_view kVersion = "1.10";

}  // namespace artshow::data
