#include "settings/settings_file.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/broken_invariant.h"
#include "console/files.h"
#include "console/text_util.h"

namespace korva {

namespace {

constexpr std::size_t kVersionTagWidth = 7;
constexpr std::size_t kNameWidth = 63;

constexpr std::size_t kVersionTagAt = 6;
constexpr std::size_t kIncludeKeyAt = 14;
constexpr std::size_t kAppendAt = 15;
constexpr std::size_t kPerspectiveAt = 16;
constexpr std::size_t kReportsAt = 17;
constexpr std::size_t kLineKeyAt = 19;
constexpr std::size_t kLineReportAt = 83;
constexpr std::size_t kTabbedReportAt = 147;
constexpr std::size_t kReservedAt = 211;
constexpr std::size_t kSearchFilesAt = 275;
constexpr std::size_t kSlotSize = 64;

// The encoded part of the image: positions 6 to 914.
constexpr std::size_t kBodyFirst = 6;
constexpr std::size_t kBodyEnd = kSettingsImageSize - 1;
constexpr std::size_t kBodySize = kBodyEnd - kBodyFirst;  // 909
constexpr std::size_t kCodeCount = 6;
// The run lengths that code characters 1 to 5 stand for.
constexpr std::size_t kRunLengths[kCodeCount] = {1, 256, 33, 8, 4, 2};
// The code character that stands in for a code that could not be found.
constexpr uint8_t kNoCode = 255;

// The file size the reader accepts: one record's image at most.
constexpr std::size_t kMaxFileSize = kSettingsImageSize;
constexpr std::size_t kLineEndSize = 2;

void PutText(SettingsImage& image, std::size_t at, std::size_t width, const std::string& text) {
    const std::size_t length = std::min(text.size(), width);
    image[at] = static_cast<uint8_t>(length);
    for (std::size_t i = 0; i < length; ++i) image[at + 1 + i] = static_cast<uint8_t>(text[i]);
}

std::string GetText(const SettingsImage& image, std::size_t at, std::size_t width) {
    const std::size_t length = std::min<std::size_t>(image[at], width);
    return std::string(reinterpret_cast<const char*>(image.data() + at + 1), length);
}

void CutTo(std::string& text, std::size_t width) {
    if (text.size() > width) text.resize(width);
}

}  // namespace

SettingsImage ToImage(const SettingsRecord& settings) {
    SettingsImage image{};
    PutText(image, kVersionTagAt, kVersionTagWidth, settings.versionTag);
    image[kIncludeKeyAt] = settings.includeKeyInSearch;
    image[kAppendAt] = settings.appendReports;
    image[kPerspectiveAt] = settings.perspective;
    const auto reports = static_cast<uint16_t>(settings.reports);
    image[kReportsAt] = static_cast<uint8_t>(reports & 0xFF);
    image[kReportsAt + 1] = static_cast<uint8_t>(reports >> 8);
    PutText(image, kLineKeyAt, kNameWidth, settings.lineKeyFile);
    PutText(image, kLineReportAt, kNameWidth, settings.lineReportFile);
    PutText(image, kTabbedReportAt, kNameWidth, settings.tabbedReportFile);
    PutText(image, kReservedAt, kNameWidth, settings.reservedFile);
    for (std::size_t k = 0; k < std::size_t{kSearchSlots}; ++k) {
        PutText(image, kSearchFilesAt + kSlotSize * k, kNameWidth, settings.searchFiles[k]);
    }
    return image;
}

void FromImage(const SettingsImage& image, SettingsRecord& settings) {
    settings.versionTag = GetText(image, kVersionTagAt, kVersionTagWidth);
    settings.includeKeyInSearch = image[kIncludeKeyAt];
    settings.appendReports = image[kAppendAt];
    settings.perspective = image[kPerspectiveAt];
    settings.reports =
        static_cast<int16_t>(static_cast<uint16_t>(image[kReportsAt] | image[kReportsAt + 1] << 8));
    settings.lineKeyFile = GetText(image, kLineKeyAt, kNameWidth);
    settings.lineReportFile = GetText(image, kLineReportAt, kNameWidth);
    settings.tabbedReportFile = GetText(image, kTabbedReportAt, kNameWidth);
    settings.reservedFile = GetText(image, kReservedAt, kNameWidth);
    for (std::size_t k = 0; k < std::size_t{kSearchSlots}; ++k) {
        settings.searchFiles[k] = GetText(image, kSearchFilesAt + kSlotSize * k, kNameWidth);
    }
}

void SetDefaultSettings(SettingsRecord& settings) {
    settings.versionTag = kVersionTag;
    settings.reports = 3;
    settings.lineKeyFile = "LinesZ8.txt";
    settings.lineReportFile = "LineRpt1.txt";
    settings.tabbedReportFile = "LineRpt2.txt";
    settings.reservedFile.clear();
    settings.searchFiles[0] = "Trial01.txt";
}

void NormaliseSettings(SettingsRecord& settings) {
    CutTo(settings.versionTag, kVersionTagWidth);
    CutTo(settings.lineKeyFile, kNameWidth);
    CutTo(settings.lineReportFile, kNameWidth);
    CutTo(settings.tabbedReportFile, kNameWidth);
    CutTo(settings.reservedFile, kNameWidth);
    for (std::string& slot : settings.searchFiles) CutTo(slot, kNameWidth);
}

Settings ToSettings(const SettingsRecord& record) {
    Settings settings;
    settings.lineKeyFile = record.lineKeyFile;
    for (const std::string& name : record.searchFiles) {
        if (name.empty()) break;
        settings.searchFiles.push_back(name);
    }
    settings.searchesKeyFile = record.includeKeyInSearch != 0;
    settings.perspective = static_cast<Perspective>(record.perspective);
    settings.reports.line = (record.reports & kLineReportBit) != 0;
    settings.reports.tabbed = (record.reports & kTabbedReportBit) != 0;
    settings.lineReportFile = record.lineReportFile;
    settings.tabbedReportFile = record.tabbedReportFile;
    settings.appendReports = record.appendReports != 0;
    return settings;
}

std::optional<std::string> EncodeSettings(SettingsImage& image) {
    bool used[256] = {};
    for (std::size_t i = kBodyFirst; i < kBodyEnd; ++i) used[image[i]] = true;
    std::vector<uint8_t> codes;
    for (int v = 1; v <= 254 && codes.size() < kCodeCount; ++v) {
        if (v == 10 || v == 13 || used[v]) continue;
        codes.push_back(static_cast<uint8_t>(v));
    }
    if (codes.empty()) return std::nullopt;
    for (std::size_t i = 0; i < kCodeCount; ++i) image[i] = i < codes.size() ? codes[i] : kNoCode;
    const char zeroCode = static_cast<char>(codes[0]);

    std::string line(reinterpret_cast<const char*>(image.data()), kCodeCount);
    std::size_t i = kBodyFirst;
    while (i < kBodyEnd) {
        if (image[i] != 0) {
            line.push_back(static_cast<char>(image[i]));
            ++i;
            continue;
        }
        std::size_t run = 0;
        while (i < kBodyEnd && image[i] == 0) {
            image[i] = codes[0];
            ++run;
            ++i;
        }
        // Longest runs first, as repeated leftmost replacement of each run length would give.
        for (std::size_t c = 1; c < codes.size(); ++c) {
            line.append(run / kRunLengths[c], static_cast<char>(codes[c]));
            run %= kRunLengths[c];
        }
        line.append(run, zeroCode);
    }
    image[kBodyEnd] = 0;
    return line;
}

bool DecodeSettings(std::string_view rawLine, SettingsRecord& settings) {
    const std::string_view line = rawLine.substr(0, rawLine.find('\0'));
    if (line.size() < kCodeCount) return false;
    const char zeroCode = line[0];
    std::string body(line.substr(kCodeCount));
    // Run codes of the shortest runs first. A text that grows past the record can never
    // shrink back to it, so expansion stops there.
    for (std::size_t c = kCodeCount - 1; c >= 1; --c) {
        const char code = line[c];
        if (body.find(code) == std::string::npos) continue;
        // A run code equal to the zero code would expand without end.
        if (code == zeroCode) return false;
        std::string expanded;
        for (char ch : body) {
            if (ch == code) {
                expanded.append(kRunLengths[c], zeroCode);
            } else {
                expanded.push_back(ch);
            }
            if (expanded.size() > kBodySize) return false;
        }
        body = std::move(expanded);
    }
    if (body.size() != kBodySize) return false;

    SettingsImage image{};
    for (std::size_t i = 0; i < kBodySize; ++i) {
        image[kBodyFirst + i] = body[i] == zeroCode ? 0 : static_cast<uint8_t>(body[i]);
    }
    FromImage(image, settings);
    return true;
}

bool LoadSettings(SettingsRecord& settings, const std::string& name) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(name, ec);
    if (ec) return false;

    bool current = false;
    if (size >= kLineEndSize && size <= kMaxFileSize) {
        std::string bytes;
        int errorCode = 0;
        // Never more than one byte past the longest current file: a file that has grown
        // since its size was taken is obsolete without being read.
        if (!ReadWholeFile(name, bytes, errorCode, kMaxFileSize + 1)) return false;
        // The file shrank between its size and its reading.
        if (bytes.size() < size) throw InvariantError("INI logic #7399");
        if (bytes.size() <= kMaxFileSize) {
            std::string_view text(bytes.data(), bytes.size() - kLineEndSize);
            text = text.substr(0, text.find('\0'));
            SettingsRecord decoded;
            if (text.find(kVersionTag) != std::string_view::npos && DecodeSettings(text, decoded) &&
                decoded.versionTag == kVersionTag) {
                settings = std::move(decoded);
                current = true;
            }
        }
    }
    NormaliseSettings(settings);
    return current;
}

int SaveSettings(const SettingsRecord& settings) {
    // The reserved name is always empty; written filled (it could only come from a damaged
    // file), it could make the file too long to be read back.
    SettingsRecord copy = settings;
    copy.reservedFile.clear();
    const SettingsImage image = ToImage(copy);
    SettingsImage work = image;
    std::optional<std::string> line = EncodeSettings(work);
    if (!line) return 0;
    // Only a line that decodes back to the same record is written (a record with fewer than
    // six free byte values could otherwise be saved in a form that reads back wrongly).
    SettingsRecord check;
    if (!DecodeSettings(*line, check) || ToImage(check) != image) return 0;
    line->append("\r\n");
    Result<OutputFile, OutputFile::Failure> file =
        OutputFile::Open(kSettingsFileName, WriteMode::kReplaceWhole);
    if (!file) return file.error().code;
    file.value().write(*line);
    file.value().close();
    return file.value().errorCode();
}

}  // namespace korva
