// The keys as the PC keyboard gives them.  An ordinary key is one byte,
// its character code; an extended key is the byte 0 followed by the key's
// PC scan code.  The key decoder turns terminal input into these, and the
// line editor reacts to them.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestrin::pc_keys {

// Character codes of ordinary keys.
inline constexpr char kCtrlC = 3;
inline constexpr char kCtrlG = 7;
inline constexpr char kBackspace = 8;
inline constexpr char kTab = 9;
inline constexpr char kCtrlL = 12;
inline constexpr char kEnter = 13;
inline constexpr char kEsc = 27;

// Scan codes of extended keys.
namespace scan {
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPageUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPageDown = 81;
inline constexpr std::uint8_t kInsert = 82;
inline constexpr std::uint8_t kDelete = 83;
inline constexpr std::uint8_t kCtrlLeft = 115;
inline constexpr std::uint8_t kCtrlRight = 116;
inline constexpr std::uint8_t kCtrlEnd = 117;
inline constexpr std::uint8_t kF1 = 59;  // F1 to F10 are 59 to 68
inline constexpr std::uint8_t kF10 = 68;
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
inline constexpr std::uint8_t kAlt1 = 120;  // Alt+1 to Alt+9, Alt+0, Alt+-, Alt+=
inline constexpr std::uint8_t kAltEquals = 131;
// A key the terminal has and the PC keyboard has not: a scan code that no
// PC key gives.
inline constexpr std::uint8_t kNoPcKey = 255;

// The scan code of F1 to F12 (n = 1 to 12).
constexpr std::uint8_t function(int n) {
  return static_cast<std::uint8_t>(n <= 10 ? kF1 + n - 1 : kF11 + n - 11);
}

// The scan code of Alt with a letter a to z (either case), or 0 when the
// byte is no letter.  The codes follow the rows of the PC keyboard:
// Q-P 16-25, A-L 30-38, Z-M 44-50.
constexpr std::uint8_t altLetter(char letter) {
  constexpr std::uint8_t codes[26] = {
      30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a-m
      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n-z
  };
  if (letter >= 'a' && letter <= 'z') return codes[letter - 'a'];
  if (letter >= 'A' && letter <= 'Z') return codes[letter - 'A'];
  return 0;
}

// The scan code of Alt with a digit: Alt+1 is 120, ..., Alt+9 is 128,
// Alt+0 is 129; 0 when the byte is no digit.
constexpr std::uint8_t altDigit(char digit) {
  if (digit >= '1' && digit <= '9') return static_cast<std::uint8_t>(kAlt1 + (digit - '1'));
  if (digit == '0') return 129;
  return 0;
}
}  // namespace scan

// The two-byte key text of an extended key.
inline constexpr char kExtended = '\0';

// Ctrl+Break: the extended key with scan code 0.
inline constexpr std::string_view kCtrlBreak{"\0\0", 2};

// Key texts of the extended keys the editor and the tests use.
namespace key {
inline constexpr std::string_view kUp{"\0\x48", 2};
inline constexpr std::string_view kDown{"\0\x50", 2};
inline constexpr std::string_view kLeft{"\0\x4B", 2};
inline constexpr std::string_view kRight{"\0\x4D", 2};
inline constexpr std::string_view kHome{"\0\x47", 2};
inline constexpr std::string_view kEnd{"\0\x4F", 2};
inline constexpr std::string_view kPageUp{"\0\x49", 2};
inline constexpr std::string_view kPageDown{"\0\x51", 2};
inline constexpr std::string_view kInsert{"\0\x52", 2};
inline constexpr std::string_view kDelete{"\0\x53", 2};
inline constexpr std::string_view kCtrlLeft{"\0\x73", 2};
inline constexpr std::string_view kCtrlRight{"\0\x74", 2};
inline constexpr std::string_view kCtrlEnd{"\0\x75", 2};
}  // namespace key

}  // namespace kestrin::pc_keys
