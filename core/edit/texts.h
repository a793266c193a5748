// The texts the program says to the user, shared by the window and the
// command line. Each front end only chooses how to join lines and how to
// present them; the words are these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/format/archive_header.h"

namespace corvatel {

// The title of every message box.
inline constexpr std::string_view kTitleText = "Corvatel Edit";
// The lines after the version, as --version of both programs prints them.
inline constexpr std::string_view kCopyrightText =
    "Copyright (c) 2026 The Corvatel Edit developers\n"
    "Licence: MIT <https://opensource.org/licenses/MIT>. There is NO WARRANTY.";
// How the windows' messages join their lines.
inline constexpr std::string_view kLineBreak = "\r\n";

// The access-error message: a file that cannot be opened or written.
inline constexpr std::string_view kCannotWriteText = "Cannot write to file.";
inline constexpr std::string_view kFileInUseText = "The file is being used by another program.";
inline constexpr std::string_view kDiskFullText = "Disk full.";

inline constexpr std::string_view kVersionKnownText =
    "This version is already in the version list.";
inline constexpr std::string_view kSelectExeTypeText = "Please select an Exe type.";
inline constexpr std::string_view kFilenameNotFoundText = "Filename not found.";
// The caption of a file no version identifies.
inline constexpr std::string_view kUnknownExeText = "unknown exe file";

// The reason given when a file has no archive to import, extract or remove.
inline constexpr std::string_view kNoArchiveText = "This file does not contain an mpq archive.";
// kNoArchiveText, followed on a line of its own by the words on the
// later-format header the file holds, when there is one.
std::string NoArchiveMessage(const std::optional<LaterFormat>& later);
// The reason given when the executable already carries an archive.
inline constexpr std::string_view kHasArchiveText = "This file already contains an mpq archive.";
// The reason given when Extract is pointed at the executable itself.
inline constexpr std::string_view kExtractOntoItselfText =
    "The archive cannot be extracted into the file it is part of. Choose another file.";

// The questions of Remove and of Save As onto another file.
inline constexpr std::string_view kRemoveQuestionFirstLine = "Are you sure you want to permanently";
inline constexpr std::string_view kRemoveQuestionSecondLine =
    "remove the MPQ archive from this file?";
inline constexpr std::string_view kSaveArchiveQuestionText =
    "Do you want to save the MPQ archive into the new exe?";

// "Cannot write to file." and "The file is being used by another program."
// joined by lineBreak.
std::string AccessErrorText(std::string_view lineBreak);
// The two lines of Remove's question joined by lineBreak.
std::string RemoveQuestionText(std::string_view lineBreak);
// What Remove cuts: the offset and the bytes from there to the end, and on a
// line of its own, when libraryFailure is not empty, why the archive library
// cannot open an archive there (libraryFailure as a sentence).
std::string RemoveCutText(std::uint64_t offset, std::uint64_t bytes,
                          std::string_view libraryFailure, std::string_view lineBreak);
// The warning of an Import whose source the archive library cannot open:
// libraryFailure, and that the archive was imported all the same.
std::string ImportedUnopenedText(std::string_view libraryFailure);
// "\"ARCHIVE\" was imported into \"EXE\" successfully."
std::string ImportedText(std::string_view archive, std::string_view exe);

}  // namespace corvatel
