#pragma once
// Small shared helpers: values as text, file names, times and durations, HTML colours, data files,
// help topics and the byte notation of transmitted prefixes, suffixes and sync strings.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "services/Globals.h"
#include "services/ValueStream.h"

// ---- values and text (Windows-1252) ----
// General format with 8 significant digits, locale decimal separator.
std::string ValueToText(Extended value);
Extended TextToValue(std::string_view text);
// A dialog text that is a number: blanks around it, an optional sign, digits with "." or ","
// as the decimal point and an optional exponent. Anything else (letters, empty text) is not.
bool IsNumberText(const std::string& text);
// Replaces each of  " * / : < > ? \ |  by "_".
std::string MakeValidFileName(std::string text);
// "#RRGGBB"; a negative (system) colour gives "#ECE9D8".
std::string ColorToHtml(TColor colour);

// ---- times: StartDate is a date-time in days since 1899-12-30 ----
using TDateTime = double;
// Time of day of StartDate + Seconds in the locale's long time format, then "," and the
// milliseconds (TrimZeros drops their trailing zeros). Empty for negative Seconds.
std::string SecondsToTimeText(bool trimZeros, TDateTime startDate, double seconds);
// Date of StartDate + Seconds in the locale's short date format. Empty for negative Seconds.
std::string SecondsToDateText(TDateTime startDate, double seconds);
// "1d 1h 01:01.250", "1:05", "59.500".
std::string FormatDuration(double seconds);

// ---- files and folders ----
// Where a file named in a block record is: ProgramDir "Data" wins over ProjectDir; a file found
// nowhere gives the "Data" path (or "" for an empty name). Stored names may use "\" and any case.
std::string FindDataFile(const std::string& name);
// A stored name without a root or drive is relative: the project's folder is its base (the
// program's "Data" folder while the project has no folder), never the working folder.
bool IsRelativeName(const std::string& name);
// `name` with that base when it is relative; other names as they are.
std::string InProjectFolder(const std::string& name);
// Folder of the front-panel web server's shared data, with a trailing separator.
std::string GetWebServerFolder();
// Native path of a file written "beside the program" (relative name such as "Settings\Colors.dat"):
// the program folder when writable, else the user's XDG config folder.
std::string ProgramSettingsFile(std::string_view relative);
// Native path to read such a file from: the written copy when there is one, else the program's.
std::string FindProgramSettingsFile(std::string_view relative);
// Makes a native folder the program's "Settings" folder: every "Settings\..." file above is then
// read from and written to it (the file name in any letter case). Empty: beside the program again.
void SetProgramSettingsFolder(std::string nativeFolder);

// ---- help ----
// The bound help viewer: (file, command, data) -> non-zero when it showed something.
using THelpHandler = std::function<intptr_t(const std::string& file, int command, intptr_t data)>;
inline constexpr int HH_DISPLAY_TOPIC = 0;
inline constexpr int HH_HELP_CONTEXT = 15;
// Binds help at program start: a help viewer program found on the PATH, else none.
void LoadHelpBinding();
// Binds a handler directly (tests, or the application's own viewer); an empty one unbinds.
void SetHelpHandler(THelpHandler handler);
void FreeHelpBinding();
bool HtmlHelpAvailable();
intptr_t CallHtmlHelp(const std::string& file, int command, intptr_t data);
// Opens the help page of `context` in the help folder of the user's language (the index when
// the context has no page). Without a viewer, without the page or when the viewer could not be
// started, the failure sink (when installed) gets the reason.
void ShowHelpTopic(int context);
// The help file at its start page (its contents), with the same failure reports.
inline constexpr int HH_DISPLAY_TOC = 1;
void ShowHelpContents();
// Help that cannot be shown says why through the desktop (services/Desktop.h, HelpFailure).

// ---- byte notation ----
// Up to 255 bytes and a terminating zero.
using TByteBuffer = std::array<uint8_t, 256>;
inline constexpr int kMaxByteSequence = 255;
// Fills `buffer` from the notation ("text" in quotes, $hex, decimal; separated by blanks) and
// returns the number of bytes; output beyond 255 bytes is cut.
int ParseByteSequence(std::string_view notation, TByteBuffer& buffer);
// Convenience: the bytes as a string.
std::string ParseByteSequence(std::string_view notation);
uint8_t HexByteValue(std::string_view text);
// A 16-bit value from hexadecimal text, read backwards from its last character: only the last
// four characters count, and any character but 0-9, A-F (in either case) counts as 0. Never fails.
uint16_t HexToWord(std::string_view text);
uint8_t DecByteValue(std::string_view text);
inline uint8_t HighNibble(uint8_t b) { return b >> 4; }
inline uint8_t LowNibble(uint8_t b) { return b & 0x0F; }
