// The listing of the current directory from which the list of BASIC
// sources is taken (its names read by Folder::regularFileNames), a DOS
// "dir" listing made by Kestrin itself and held in memory: nothing is
// written into the directory, so one that may only be read is listed too.
//
// Layout of its lines, as the reading side expects them: the name in
// columns 1 to 8 and the extension in columns 10 to 12, each left-aligned
// and padded with blanks, a blank in column 9, letters in upper case.
// There is one line for each regular file whose name fits that form and
// no header or total line, so nothing but the files themselves can show
// up as names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

// The listing line of a file name ("demo.bas" -> "DEMO     BAS"), or
// std::nullopt when the name does not fit: a name part of 1 to 8
// characters, then optionally a dot and an extension of 1 to 3, no blank
// or control byte anywhere.
std::optional<std::string> listingLineFor(std::string_view fileName);

// The whole listing of these file names: the lines of the ones that fit,
// in name order.
std::vector<std::string> listingLines(std::vector<std::string> fileNames);

// Whether a listing line is taken for a BASIC source: it holds the three
// capitals "BAS" anywhere.
bool listsBasicSource(std::string_view line);

// The source name a listing line stands for: its first 13 characters with
// A-Z made lower case and every blank dropped, less their last three
// characters (the extension), followed by ".bas".  Error 5 when fewer than
// three characters other than blanks are left to take the extension from.
std::string sourceNameFromListingLine(std::string_view line);

}  // namespace kestrin
