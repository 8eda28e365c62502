#pragma once
// KORVA.Ini: the settings record (what the dialogue edits) and its 916-byte image, encoded
// into one line of bytes without a zero byte, followed by CR LF. The program's Settings are
// made from the record.
//
// The image (first byte = position 0):
//   0-5     fileCodes           zero in memory; the six code characters in the file
//   6-13    versionTag          length byte + 7 characters
//   14      includeKeyInSearch
//   15      appendReports
//   16      perspective
//   17-18   reports             16-bit signed, low byte first
//   19-82   lineKeyFile         length byte + 63 characters
//   83-146  lineReportFile
//   147-210 tabbedReportFile
//   211-274 reservedFile
//   275-914 searchFiles         10 slots of 64 bytes
//   915     spare               zero
//
// Encoding: position 0 of the line is the code for one zero byte, positions 1-5 the codes for
// runs of 256, 33, 8, 4 and 2 zero bytes; then image positions 6-914 with zero bytes written
// as codes. The codes are the six smallest values from 1 to 254, other than 10 and 13, that do
// not occur in positions 6-914.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace korva {

inline constexpr std::size_t kSettingsImageSize = 916;
inline constexpr int16_t kLineReportBit = 1;
inline constexpr int16_t kTabbedReportBit = 2;

// The fields of KORVA.Ini as the file holds them, each byte as it is (the dialogue shows and
// keeps them so); a text holds at most its field's characters once normalised.
struct SettingsRecord {
    std::string versionTag;          // at most 7 characters
    uint8_t includeKeyInSearch = 0;  // 0 or 1
    uint8_t appendReports = 0;       // 0 or 1
    uint8_t perspective = 0;         // 0 White, 1 Black, 2 Both
    int16_t reports = 0;             // bit 1 Line report, bit 2 Tabbed report
    std::string lineKeyFile;         // names: at most 63 characters
    std::string lineReportFile;
    std::string tabbedReportFile;
    std::string reservedFile;
    std::array<std::string, kSearchSlots> searchFiles;
};

using SettingsImage = std::array<uint8_t, kSettingsImageSize>;

SettingsImage ToImage(const SettingsRecord& settings);
// Fills the record from an image; text lengths beyond a field's width are cut to it.
void FromImage(const SettingsImage& image, SettingsRecord& settings);

void SetDefaultSettings(SettingsRecord& settings);
// Cuts every text to its field's width, so the record holds nothing an image cannot carry.
void NormaliseSettings(SettingsRecord& settings);

// The settings of the run the record stands for: its search slots up to the first empty one,
// its reports' bits, its perspective byte.
Settings ToSettings(const SettingsRecord& record);

// Encodes the image (which it changes) into the line without its line end; nothing when no
// code character is free.
std::optional<std::string> EncodeSettings(SettingsImage& image);
// Fills the record from a line (up to its first zero byte); false, with the record untouched,
// when the line does not expand to exactly 915 characters.
bool DecodeSettings(std::string_view line, SettingsRecord& settings);

// Reads KORVA.Ini in the working directory (or the settings file of that format named): true
// when it was read, is current and was decoded into the record. A missing, damaged or obsolete
// file leaves the record as it was. A file that shrinks while it is read is a broken
// invariant (InvariantError).
bool LoadSettings(SettingsRecord& settings, const std::string& name = kSettingsFileName);
// Writes KORVA.Ini in the working directory, replacing the old file only once the new one is
// complete (a device or a pipe is written in place, never replaced). Gives 0, or the
// operating system's result code when the file could not be written; the old file then
// stays. A record that cannot be encoded is not saved and gives 0: nothing failed to write.
int SaveSettings(const SettingsRecord& settings);

}  // namespace korva
