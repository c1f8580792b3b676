// The line numbers that the error trap reports ("An error has occurred:
// #61 at line 1300").  Every procedure runs as one or more numbered
// stretches (atLine in basic_error.h); a failure is reported with the
// number of the innermost stretch it happened in.  This table is where a
// reported number can be looked up.
#pragma once

namespace kestrin::trap_line {

// runProgram: the whole driver after the trap is in force.
inline constexpr int kDriver = 10;
// sayFarewell: the whole farewell.
inline constexpr int kFarewell = 100;
// validateSourceName: the whole check of a source name.
inline constexpr int kSourceName = 200;
// makeOutputName: a routine file's name from its bare name.
inline constexpr int kOutputName = 300;
// showTitle: the whole title screen.
inline constexpr int kTitle = 400;
// listSourceFiles: the whole directory listing.
inline constexpr int kDirectoryListing = 500;
// runMainMenu: the whole menu.
inline constexpr int kMainMenu = 600;
// detectDisplay: the choice of colour or monochrome.
inline constexpr int kDisplay = 700;

// openFunctionFile: from the start to the cutting of the name out of the
// first line; then from the test for an empty name to the routine
// counter guard; then the output name, the channel and the open.
inline constexpr int kFunctionName = 800;
inline constexpr int kFunctionNameCheck = 820;
inline constexpr int kFunctionOpen = 850;

// openSubFile: from the start to the dropping of the keyword; the search
// for the first blank and the cut; from the test for an empty name to
// the taking of the channel; the output name and the open.
inline constexpr int kSubKeyword = 900;
inline constexpr int kSubName = 910;
inline constexpr int kSubNameCheck = 950;
inline constexpr int kSubOpen = 970;

// showErrorNotice: the whole notice.
inline constexpr int kNotice = 1000;
// parseCommandLine: the whole command tail's parse.
inline constexpr int kCommandLine = 1200;
// extractAllRoutines: the whole extraction of all routines.
inline constexpr int kExtractAll = 1300;

// extractNamedRoutine, stretch by stretch: the start and each line's end
// test and read; the first line of a SUB; its end line; the first line of
// a FUNCTION; its end line; the copy into the routine file; the progress
// dot, the click and the closing of the source; the outcome row.
inline constexpr int kNamedRead = 1400;
inline constexpr int kNamedSub = 1430;
inline constexpr int kNamedEndSub = 1450;
inline constexpr int kNamedFunction = 1460;
inline constexpr int kNamedEndFunction = 1470;
inline constexpr int kNamedCopy = 1480;
inline constexpr int kNamedProgress = 1490;
inline constexpr int kNamedOutcome = 1495;

// playChime: the whole chime.
inline constexpr int kChime = 1500;
// cutAtBlank: the cut of a listed routine name.
inline constexpr int kCutAtBlank = 1600;
// listRoutineNames: the whole on-screen routine listing.
inline constexpr int kRoutineListing = 1700;

}  // namespace kestrin::trap_line
